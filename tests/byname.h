// Shared by the parameterised tables of the Windows layer's unit tests.
#pragma once

#include <string>

#include <gtest/gtest.h>

// Names each case in the test output by its own name field.
template <class C> std::string byname(const testing::TestParamInfo<C> &i)
{
	return i.param.name;
}
