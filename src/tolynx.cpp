// tolynx: switch .dat files from the MS ruleset to the Lynx ruleset in place.
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>

#include <unistd.h>

#include "dat.h"

// Exit statuses of the tool's own; a system failure exits with its error number.
constexpr int notms = 125;  // already Lynx, or another ruleset
constexpr int notdat = 126; // not a .dat header
constexpr int noargs = 127; // no file named

// stdout goes out in whole lines of at most this much at a time: the most
// that one write of a pipe carries whole, whoever else writes to it.  The
// Windows runtime turns LF into CR LF through a buffer of 1,025 bytes,
// written whenever it fills: 512 bytes of text always fit it.
#ifdef PIPE_BUF
constexpr std::size_t outsize = PIPE_BUF;
#else
constexpr std::size_t outsize = 512;
#endif

// The signals that stop a run: Ctrl+C, a kill or a timeout, a lost
// terminal, and Windows' Ctrl+Break.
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

static const char *file;
static FILE *fp;
static int outerr;                      // the first failed write to stdout, or 0
static std::array<char, outsize> out;   // stdout's buffer
static std::size_t held;                // the bytes in it
static bool lined;                      // stdout is a terminal: each line goes at once
static volatile std::sig_atomic_t stop; // the signal that stops the run, or 0
#ifdef SA_RESTART
static std::array<bool, stops.size()> caught; // the stop signals the run takes
#endif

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
	// Should this fail, the stream stays buffered and the flush below
	// still catches the write.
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
	if (fputc(rslynx, f) == EOF || fflush(f) == EOF)
		return {syscode(errno), v};
	return {0, v};
}

[[nodiscard]] static bool switched(const outcome &o)
{
	return o.err == 0 && o.v == verdict::ms;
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
	if (fclose(fp) == EOF && switched(o))
		o.err = syscode(errno);
	return o;
}

// Notes the first failed write to stdout, however the runtime shows it:
// by the call's result or by the stream's error flag.  The files go on
// regardless.
static void outfail(bool failed)
{
	if (failed && outerr == 0)
		outerr = syscode(errno);
}

// The first signal stops the run once the file in hand is done; a second
// ends it at once.
extern "C" {
static void onsig(int s)
{
	if (stop != 0) {
		(void)signal(s, SIG_DFL);
		(void)raise(s);
	}
	stop = s;
}
}

// How a stop signal meets a call it interrupts.  A write of the report is
// restarted after it, so that no line is lost; any other call that waits,
// as the read of a FIFO does, ends at it.  Windows runs a handler on a
// thread of its own, which cuts no call short.
static void restart(bool on)
{
#ifdef SA_RESTART
	struct sigaction sa = {};
	sa.sa_handler = onsig;
	sa.sa_flags = on ? SA_RESTART : 0;
	(void)sigemptyset(&sa.sa_mask);
	for (std::size_t k = 0; k < stops.size(); k++) {
		if (caught[k])
			(void)sigaction(stops[k], &sa, nullptr);
	}
#else
	(void)on;
#endif
}

// Catches the stop signals, but leaves one that was ignored at the start
// ignored, as a background job's or a nohup run's is.
static void catchstops()
{
#ifdef SA_RESTART
	for (std::size_t k = 0; k < stops.size(); k++) {
		struct sigaction sa = {};
		caught[k] = sigaction(stops[k], nullptr, &sa) == 0 && sa.sa_handler != SIG_IGN;
	}
	restart(false);
#else
	for (int s : stops) {
		if (signal(s, onsig) == SIG_IGN)
			(void)signal(s, SIG_IGN);
	}
#endif
}

// Writes what stdout's buffer holds, with the report's writes restarted.
static void flushout()
{
	errno = 0;
	outfail(fflush(stdout) == EOF || ferror(stdout) != 0);
	held = 0;
}

// Prints the success line.  It goes into stdout's buffer whole, after what
// the buffer holds has been written where the line would not fit: so each
// write of stdout is whole lines, which no other writer to the same pipe
// or file can cut.  A terminal gets each line at once; a line longer than
// the buffer goes out in pieces.
static void altered()
{
	const std::size_t len = std::strlen(file) + std::strlen(" was successfully altered\n");
	const bool full = held + len > out.size();

	if (lined || full)
		restart(true);
	if (full)
		flushout();
	errno = 0;
	outfail(printf("%s was successfully altered\n", file) < 0 || ferror(stdout) != 0);
	held += len;
	if (lined || held > out.size())
		flushout();
	if (lined || full)
		restart(false);
}

// Prints the system's text for err after name, as perror would, but
// with the name and colon even when the name is empty.
static void syserr(const char *name, int err)
{
	(void)fprintf(stderr, "%s: %s\n", name, strerror(err));
}

// Prints the message for a header that refuses the switch (any verdict
// but ms); returns its status.
[[nodiscard]] static int refuse(verdict v)
{
	if (v == verdict::invalid) {
		(void)fprintf(stderr, "%s is not a valid .dat file\n", file);
		return notdat;
	}
	if (v == verdict::lynx)
		(void)fprintf(stderr, "%s is already set for the Lynx ruleset\n", file);
	else
		(void)fprintf(stderr, "%s is not set for the MS ruleset\n", file);
	return notms;
}

int main(int argc, char *argv[])
{
	int rv = 0;

	if (argc < 2) {
		// An exec with no arguments leaves no name, or an empty one.
		const char *prog = argc > 0 && *argv[0] != '\0' ? argv[0] : "tolynx";
		(void)fprintf(stderr, "Usage: %s DATFILE ...\n", prog);
		return noargs;
	}
	lined = isatty(fileno(stdout)) != 0;
	(void)setvbuf(stdout, out.data(), _IOFBF, out.size());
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
	for (int i = 1; i < argc && stop == 0; i++) {
		file = argv[i];
		const outcome o = alterfile();

		if (switched(o)) {
			altered();
			continue;
		}
		restart(true);
		// Keeps 2>&1 output in argument order.
		if (held > 0)
			flushout();
		if (o.err != 0) {
			syserr(file, o.err);
			rv = o.err;
		} else {
			rv = refuse(*o.v); // read, since no call failed
		}
		restart(false);
	}

	// Closed here, not left to exit: the close flushes what is left, and
	// a write that fails only then is reported too.  A stdout that was
	// closed all along loses nothing when nothing was left to write.
	restart(true);
	errno = 0;
	outfail(fclose(stdout) == EOF && (held > 0 || errno != EBADF));
	if (outerr != 0) {
		syserr("stdout", outerr);
		if (rv == 0)
			rv = outerr;
	}
	// Stopped, it ends by the signal, so that whoever ran it sees an
	// interrupted run and stops too.
	if (stop != 0) {
		(void)signal(stop, SIG_DFL);
		(void)raise(stop);
	}
	return rv;
}
