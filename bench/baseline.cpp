// baseline FILE...: the least a run can do for each file: open, a
// positioned read of the header, for an MS header a positioned write of
// one byte, close, and the file's line, stdout's through stdio's buffer
// (a line at a time on a terminal), each failure line in one write.
// baseline -s VALUE FILE...: sets each file's ruleset byte to VALUE, so
// that the same files serve every round (0 undoes a run).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
	unsigned char hdr[4];
	int rv = 0;
	int first = 1;
	int set = -1;

	if (argc > 3 && std::strcmp(argv[1], "-s") == 0) {
		set = std::atoi(argv[2]);
		first = 3;
	}
	for (int i = first; i < argc; i++) {
		const int fd = open(argv[i], O_RDWR);
		if (fd < 0) {
			std::fprintf(stderr, "%s: %s\n", argv[i], std::strerror(errno));
			rv = 1;
			continue;
		}
		if (set >= 0) {
			const auto val = static_cast<unsigned char>(set);
			if (pwrite(fd, &val, 1, 3) != 1)
				rv = 1;
		} else if (pread(fd, hdr, sizeof hdr, 0) != sizeof hdr || hdr[0] != 0xAC ||
		           hdr[1] != 0xAA || hdr[2] != 0x02) {
			std::fprintf(stderr, "%s is not a valid .dat file\n", argv[i]);
			rv = 1;
		} else if (hdr[3] != 0) {
			std::fprintf(stderr, "%s is not set for the MS ruleset\n", argv[i]);
			rv = 1;
		} else {
			const unsigned char lynx = 1;
			if (pwrite(fd, &lynx, 1, 3) == 1)
				std::printf("%s was successfully altered\n", argv[i]);
			else
				rv = 1;
		}
		if (close(fd) != 0)
			rv = 1;
	}
	return rv;
}
