// tolynx: switch .dat files from the MS ruleset to the Lynx ruleset in place.
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>

#include "dat.h"

// Exit statuses of the tool's own; a system failure exits with its error number.
constexpr int notms = 125;  // already Lynx, or another ruleset
constexpr int notdat = 126; // not a .dat header
constexpr int noargs = 127; // no file named

static const char *file;
static FILE *fp;
static int outerr; // the first failed write to stdout, or 0

// Switches the open stream f.  Returns 0, or the failure's status with v
// the verdict that refused the file; v stays ms for a system failure.
// Nothing is printed here: a closed standard stream's descriptor may have
// gone to f, and a message must never land in a data file.
[[nodiscard]] static int alter(FILE *f, verdict &v)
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
		return syscode(errno);

	switch (v = classify(hdr, n)) {
	case verdict::invalid:
		return notdat;
	case verdict::lynx:
	case verdict::other:
		return notms;
	case verdict::ms:
		break;
	}

	// A stream open for update must be repositioned between a read and a
	// write; the one absolute seek does that and finds offset 3 at once.
	errno = 0;
	if (fseek(f, rsoff, SEEK_SET) != 0)
		return syscode(errno);
	errno = 0;
	if (fputc(rslynx, f) == EOF || fflush(f) == EOF)
		return syscode(errno);
	return 0;
}

// Notes the first failure to write stdout; the files go on regardless.
static void outfail()
{
	if (outerr == 0)
		outerr = syscode(errno);
}

// Reports a failed file: the tool's message for its verdict, or the
// system's for code.
static void report(verdict v, int code)
{
	errno = 0;
	if (fflush(stdout) == EOF) // keep 2>&1 output in argument order
		outfail();
	switch (v) {
	case verdict::invalid:
		(void)fprintf(stderr, "%s is not a valid .dat file\n", file);
		break;
	case verdict::lynx:
		(void)fprintf(stderr, "%s is already set for the Lynx ruleset\n", file);
		break;
	case verdict::other:
		(void)fprintf(stderr, "%s is not set for the MS ruleset\n", file);
		break;
	case verdict::ms:
		errno = code;
		perror(file);
		break;
	}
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
#ifdef SIGPIPE
	// A reader that leaves early must not stop the work halfway; the
	// lost lines are reported at the end instead.
	(void)signal(SIGPIPE, SIG_IGN);
#endif

	for (int i = 1; i < argc; i++) {
		verdict v = verdict::ms;
		int code = 0;

		file = argv[i];
		errno = 0;
		if ((fp = fopen(file, "r+b")) != nullptr) {
			code = alter(fp, v);
			errno = 0;
			if (fclose(fp) == EOF && code == 0)
				code = syscode(errno); // the last place a write can fail
		} else {
			code = syscode(errno);
		}

		if (code == 0) {
			errno = 0;
			if (printf("%s was successfully altered\n", file) < 0)
				outfail();
		} else {
			report(v, code);
			rv = code;
		}
	}

	errno = 0;
	if (fflush(stdout) == EOF)
		outfail();
	if (outerr != 0) {
		errno = outerr;
		perror("stdout");
		if (rv == 0)
			rv = outerr;
	}
	return rv;
}
