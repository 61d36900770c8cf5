// The signals that stop a run: Ctrl+C, a kill or a timeout, a lost
// terminal, and Windows' Ctrl+Break.  The driver catches them; on Windows
// the start-up layer knows them when the driver raises one to end by it.
#pragma once

#include <array>
#include <csignal>

constexpr std::array stops{
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGBREAK
    SIGBREAK,
#endif
};
