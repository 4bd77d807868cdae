// The benchmark's data sets: real text, real binary, already-compressed and repetitive
// data of a few MB each, and zlib's raw DEFLATE of them.
#pragma once

#include <string>
#include <vector>

struct DataSet {
  std::string name;
  std::string data;
};

std::vector<DataSet> MakeDataSets(size_t size);
std::string DeflateRaw(const std::string& data, int level);
