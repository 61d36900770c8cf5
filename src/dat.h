// The rules of the four-byte header that opens every .dat file.
#pragma once

#include <array>
#include <cstddef>
#include <span>

enum class verdict { invalid, ms, lynx, other };

constexpr std::size_t hdrlen = 4;
constexpr std::array<unsigned char, 3> sig = {0xAC, 0xAA, 0x02};
constexpr long rsoff = 3;              // the ruleset byte, from the start of the file
constexpr unsigned char rsms = 0x00;   // MS ruleset
constexpr unsigned char rslynx = 0x01; // Lynx ruleset: the one byte the tool writes

// The header is the signature and the ruleset byte right after it.
static_assert(rsoff == sig.size() && hdrlen == sig.size() + 1);

// The verdict on the first n bytes read (0 to hdrlen); bytes past n are never read.
[[nodiscard]] verdict classify(std::span<const unsigned char, hdrlen> hdr, std::size_t n);
