# Read by cpack for each package: where CPack would go on without a tool
# and make another package than the release's, it stops instead.
cmake_policy(SET CMP0109 NEW) # a tool must be executable to count
if(CPACK_GENERATOR STREQUAL "DEB")
	# Without them the .deb gets no Depends line.
	find_program(dpkg_shlibdeps dpkg-shlibdeps)
	find_program(file_prog file)
	if(NOT dpkg_shlibdeps OR NOT file_prog)
		message(FATAL_ERROR "dpkg-shlibdeps and file are needed for the .deb's dependencies: install the Debian packages dpkg-dev and file")
	endif()
endif()
