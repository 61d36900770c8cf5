// The calls the driver makes on the data file and stdout, watched for the
// system's error behind a failure, and strerror, which tells it in the
// system's own words.  The driver reports a file's failure before it takes
// the next file, and stdout's after it has closed stdout: strerror tells
// the one in question.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <io.h>
#include <windows.h>

#include "winerr.h"
#include "winout.h"

// Linked with --wrap, which fixes these names: the runtime's own
// functions are the __real_ ones.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
std::size_t __real_fread(void *p, std::size_t size, std::size_t n, FILE *f);
int __real_fseek(FILE *f, long off, int how);
int __real_fputc(int c, FILE *f);
int __real_fclose(FILE *f);
int __real_write(int fd, const void *p, unsigned n);
int __real_close(int fd);
char *__real_strerror(int e);
}

// A failed call: the runtime's errno, and the system's error behind it.
struct cause {
	int err;
	unsigned long why;
};

static cause file;                   // the first failed call on the data file in hand
static cause out;                    // the first failed write of stdout
static bool outclosed;               // stdout is closed: its failure is the one left to tell
static std::array<char, 1024> words; // the system's words, as UTF-8

// The system's errors for a pipe whose reader has gone, which the runtime
// calls EINVAL: the layer says EPIPE, as Unix does.
constexpr std::array<unsigned long, 3> gone = {ERROR_BROKEN_PIPE, ERROR_NO_DATA,
                                               ERROR_PIPE_NOT_CONNECTED};

[[nodiscard]] static bool pipegone(unsigned long why)
{
	return std::ranges::find(gone, why) != gone.end();
}

static void keep(cause &c)
{
	if (pipegone(_doserrno))
		errno = EPIPE;
	if (c.err == 0)
		c = {errno, _doserrno};
}

void note()
{
	keep(file);
}

void forget()
{
	file = {};
}

// Whether the runtime's text for c's errno already names the system's
// error: the errno that stands for just that error.
[[nodiscard]] static bool plain(const cause &c)
{
	static constexpr cause same[] = {
	    {ENOENT, ERROR_FILE_NOT_FOUND},      {ENOENT, ERROR_PATH_NOT_FOUND},
	    {EACCES, ERROR_ACCESS_DENIED},       {ENOSPC, ERROR_DISK_FULL},
	    {ENOSPC, ERROR_HANDLE_DISK_FULL},    {EBADF, ERROR_INVALID_HANDLE},
	    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
	};
	return (c.err == EPIPE && pipegone(c.why)) ||
	       std::ranges::any_of(
	           same, [&c](const cause &p) { return p.err == c.err && p.why == c.why; });
}

// The system's words for error e, in the user's language, as one line of
// UTF-8 in words; false where it has none.
[[nodiscard]] static bool tell(unsigned long e)
{
	std::array<wchar_t, 512> w{};
	DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
	                         nullptr, e, 0, w.data(), static_cast<DWORD>(w.size()), nullptr);
	for (DWORD i = 0; i < n; i++) {
		if (w[i] == L'\r' || w[i] == L'\n')
			w[i] = L' ';
	}
	while (n > 0 && w[n - 1] == L' ')
		n--;
	if (n == 0)
		return false;
	const int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(n), words.data(),
	                                  static_cast<int>(words.size() - 1), nullptr, nullptr);
	if (m <= 0)
		return false;
	words[static_cast<std::size_t>(m)] = '\0';
	return true;
}

extern "C" char *__wrap_strerror(int e)
{
	// The failure being told: the data file's, or once stdout is closed,
	// stdout's.  A failure without a system error has only the runtime's.
	const cause &c = outclosed ? out : file;
	if (e != 0 && e == c.err && c.why != 0 && !plain(c) && tell(c.why))
		return words.data();
	return __real_strerror(e);
}

// The calls on the data file.
extern "C" std::size_t __wrap_fread(void *p, std::size_t size, std::size_t n, FILE *f)
{
	_doserrno = 0;
	const std::size_t r = __real_fread(p, size, n, f);
	if (ferror(f) != 0)
		note();
	return r;
}

extern "C" int __wrap_fseek(FILE *f, long off, int how)
{
	// Only a file on a disk has places to seek to: a pipe or a device
	// would take the byte as more data, and the switch would be no switch.
	// The runtime hands out its handles as integers.
	// NOLINTNEXTLINE(performance-no-int-to-ptr)
	auto *const h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
	if (GetFileType(h) != FILE_TYPE_DISK) {
		errno = ESPIPE;
		return -1;
	}
	_doserrno = 0;
	const int r = __real_fseek(f, off, how);
	if (r != 0)
		note();
	return r;
}

extern "C" int __wrap_fputc(int c, FILE *f)
{
	_doserrno = 0;
	const int r = __real_fputc(c, f);
	if (r == EOF)
		note();
	return r;
}

extern "C" int __wrap_fclose(FILE *f)
{
	_doserrno = 0;
	const int r = __real_fclose(f);
	if (r == EOF)
		note();
	return r;
}

// The driver writes its report itself.  In text mode the runtime turns LF
// into CR LF through a buffer of 1,025 bytes and hands that to the system
// whenever it fills: a write of at most half that, as the driver's are
// where there is no PIPE_BUF, goes out in one WriteFile, whole in a pipe
// however many lines it holds.
extern "C" int __wrap_write(int fd, const void *p, unsigned n)
{
	_doserrno = 0;
	const int r = __real_write(fd, p, n);
	if (r < 0 && fd == 1)
		keep(out);
	return r;
}

// The driver closes stdout once its last line is written: on the console,
// the writer must show them all first.
extern "C" int __wrap_close(int fd)
{
	if (fd != 1)
		return __real_close(fd);
	outclosed = true;
	_doserrno = 0;
	const int r = __real_close(fd);
	if (r != 0)
		keep(out);
	const bool shown = drainout();
	// The console took none of it: no system error says so.
	if (r == 0 && !shown) {
		errno = EIO;
		return -1;
	}
	return r;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
