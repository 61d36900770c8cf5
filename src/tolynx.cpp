// tolynx: switch .dat files from the MS ruleset to the Lynx ruleset in place.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "dat.h"
#include "stops.h"

// Exit statuses of the tool's own; a system failure exits with its error number.
constexpr int notms = 125;  // already Lynx, or another ruleset
constexpr int notdat = 126; // not a .dat header
constexpr int noargs = 127; // no file named

// The report goes out in whole lines, at most this much in one write: the
// most that a pipe takes whole from one writer, whoever else writes to it;
// where the system names no such size, the least that POSIX allows.
#ifdef PIPE_BUF
constexpr std::size_t outsize = PIPE_BUF;
#else
constexpr std::size_t outsize = 512;
#endif

// One stream of the report, written by the driver itself: its lines wait
// in buf until the next would not fit, then go out in one write, which no
// other writer to the same pipe or file can cut.
struct report {
	int fd;
	bool each;        // each line goes at once
	int err;          // the first failed write, or 0
	std::size_t held; // the bytes in buf
	std::array<char, outsize> buf;
};

static const char *file;
static FILE *fp;
static report out{1, false, 0, 0, {}}; // the success lines
static report diag{2, true, 0, 0, {}}; // the failure lines, each at once
static bool oneplace;                  // stdout and stderr are one file

// The signal that stops the run, or 0.  A signal handler writes it, and on
// Windows a thread of the system's: a lock-free atomic is safe for both,
// where a volatile sig_atomic_t would be a data race across threads.
static std::atomic<int> stop;
static_assert(std::atomic<int>::is_always_lock_free);

// What became of one file: err is the error number of the call that
// failed, or 0; v is the verdict on the header, once it has been read.
// Switched means no error and the verdict ms.
struct outcome {
	int err;
	std::optional<verdict> v;
};

// The error number of a failed call, or EIO where it left none, so that
// a failure can never pass for success.
[[nodiscard]] static int syscode(int err)
{
	return err != 0 ? err : EIO;
}

// Switches the open stream f.  Nothing is printed here: a closed standard
// stream's descriptor may have gone to f, and a message must never land in
// a data file.
[[nodiscard]] static outcome alterstream(FILE *f)
{
	std::array<unsigned char, hdrlen> hdr{};

	// Unbuffered: the system is asked for the header alone, and the
	// byte is written by fputc itself, so its failure is seen here.
	// Should this fail, the stream stays buffered and the close still
	// catches the write.
	(void)setvbuf(f, nullptr, _IONBF, 0);

	errno = 0;
	const std::size_t n = fread(hdr.data(), 1, hdr.size(), f);
	if (ferror(f) != 0)
		return {syscode(errno), std::nullopt};
	const verdict v = classify(hdr, n);
	if (v != verdict::ms)
		return {0, v};

	// A stream open for update must be repositioned between a read and a
	// write; the one absolute seek does that and finds offset 3 at once.
	errno = 0;
	if (fseek(f, rsoff, SEEK_SET) != 0)
		return {syscode(errno), v};
	errno = 0;
	if (fputc(rslynx, f) == EOF)
		return {syscode(errno), v};
	return {0, v};
}

// Opens the file named file, switches it and closes it again.  Each
// argument is opened here exactly once, in command-line order, and nothing
// else is opened by name: a platform's start-up code may tell by that
// order which argument an open is for.
[[nodiscard]] static outcome alterfile()
{
	errno = 0;
	if ((fp = fopen(file, "r+b")) == nullptr)
		return {syscode(errno), std::nullopt};
	outcome o = alterstream(fp);
	errno = 0;
	// The last place the byte can fail to land; a refusal stays as it is.
	if (fclose(fp) == EOF && o.err == 0 && o.v == verdict::ms)
		o.err = syscode(errno);
	return o;
}

// Writes the n bytes at p to fd, all of them.  A write that a stop signal
// cuts short goes on, so that no line is lost or cut at a stop; false,
// errno set, once the system refuses one.
[[nodiscard]] static bool put(int fd, const char *p, std::size_t n)
{
	while (n > 0) {
		errno = 0;
		const auto k = write(fd, p, static_cast<unsigned>(n));
		if (k < 0 && errno == EINTR)
			continue;
		if (k <= 0)
			return false;
		p += k;
		n -= static_cast<std::size_t>(k);
	}
	return true;
}

// Writes what r holds.  The files go on whether it fails or not.
static void flush(report &r)
{
	if (r.held > 0 && !put(r.fd, r.buf.data(), r.held) && r.err == 0)
		r.err = syscode(errno);
	r.held = 0;
}

// Prints the line made of parts on r.  It goes into r's buffer whole,
// after what the buffer holds has been written where the line would not
// fit.  A line longer than the buffer goes in pieces, the last at once.
static void say(report &r, std::initializer_list<std::string_view> parts)
{
	std::size_t len = 0;
	for (std::string_view s : parts)
		len += s.size();
	if (r.held + len > r.buf.size())
		flush(r);
	for (std::string_view s : parts) {
		while (!s.empty()) {
			if (r.held == r.buf.size())
				flush(r);
			const std::size_t n = std::min(s.size(), r.buf.size() - r.held);
			std::memcpy(r.buf.data() + r.held, s.data(), n);
			r.held += n;
			s.remove_prefix(n);
		}
	}
	if (r.each || len > r.buf.size())
		flush(r);
}

// Prints a failure line; where both streams go to one file, after the
// success lines before it, so that the lines keep the files' order.
static void complain(std::initializer_list<std::string_view> parts)
{
	if (oneplace)
		flush(out);
	say(diag, parts);
}

// Prints the message for a header that refuses the switch (any verdict
// but ms); returns its status.
[[nodiscard]] static int refuse(verdict v)
{
	if (v == verdict::invalid) {
		complain({file, " is not a valid .dat file\n"});
		return notdat;
	}
	if (v == verdict::lynx)
		complain({file, " is already set for the Lynx ruleset\n"});
	else
		complain({file, " is not set for the MS ruleset\n"});
	return notms;
}

// Whether stdout and stderr are one file, pipe or terminal.  Where the
// system shows no inode numbers, as Windows does not, they count as one.
[[nodiscard]] static bool sameplace()
{
	struct stat a = {};
	struct stat b = {};
	if (fstat(1, &a) != 0 || fstat(2, &b) != 0)
		return false;
	return a.st_ino == 0 || (a.st_dev == b.st_dev && a.st_ino == b.st_ino);
}

// The first signal stops the run once the file in hand is done; a second
// ends it at once.
extern "C" {
static void onsig(int s)
{
	if (stop.load() != 0) {
		(void)signal(s, SIG_DFL);
		(void)raise(s);
	}
	stop.store(s);
}
}

// Catches the stop signals, once for the run, but leaves one that was
// ignored at the start ignored, as a background job's or a nohup run's is.
// A call that waits, as the read of a FIFO does, ends at the signal: put()
// alone goes on.  While the handler runs the stop signals wait, so that
// two at once are a first and a second.  Windows runs a handler on a
// thread of its own, which cuts no call short.
static void catchstops()
{
	// SA_RESTART comes with sigaction(): it marks a system that has it.
#ifdef SA_RESTART
	struct sigaction sa = {};
	sa.sa_handler = onsig;
	(void)sigemptyset(&sa.sa_mask);
	for (int s : stops)
		(void)sigaddset(&sa.sa_mask, s);
	for (int s : stops) {
		struct sigaction was = {};
		if (sigaction(s, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
			(void)sigaction(s, &sa, nullptr);
	}
#else
	for (int s : stops) {
		if (signal(s, onsig) == SIG_IGN)
			(void)signal(s, SIG_IGN);
	}
#endif
}

int main(int argc, char *argv[])
{
	int rv = 0;

	if (argc < 2) {
		// An exec with no arguments leaves no name, or an empty one.
		const char *prog = argc > 0 && *argv[0] != '\0' ? argv[0] : "tolynx";
		say(diag, {"Usage: ", prog, " DATFILE ...\n"});
		return noargs;
	}
	// A terminal shows each line as its file is done.
	out.each = isatty(1) != 0;
	oneplace = sameplace();
	catchstops();
	// A reader that leaves early, or a file-size limit, must not stop the
	// work halfway: the write fails instead, and is reported.
#ifdef SIGPIPE
	(void)signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
	(void)signal(SIGXFSZ, SIG_IGN);
#endif

	// After a stop signal no further file is taken.
	for (int i = 1; i < argc && stop.load() == 0; i++) {
		file = argv[i];
		const outcome o = alterfile();

		if (o.err != 0) {
			complain({file, ": ", std::strerror(o.err), "\n"});
			rv = o.err;
		} else if (o.v != verdict::ms) {
			rv = refuse(*o.v); // read, since no call failed
		} else {
			say(out, {file, " was successfully altered\n"});
		}
	}

	// The close is the last place a write can fail.  A stdout that was
	// closed all along loses nothing when no line was left for it: a
	// line would have failed at its write.
	flush(out);
	errno = 0;
	if (close(1) != 0 && errno != EBADF && out.err == 0)
		out.err = syscode(errno);
	if (out.err != 0) {
		say(diag, {"stdout: ", std::strerror(out.err), "\n"});
		if (rv == 0)
			rv = out.err;
	}
	// Stopped, it ends by the signal, so that whoever ran it sees an
	// interrupted run and stops too.
	if (const int s = stop.load(); s != 0) {
		(void)signal(s, SIG_DFL);
		(void)raise(s);
	}
	return rv;
}
