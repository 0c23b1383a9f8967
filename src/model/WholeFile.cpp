/*
 * Reads a file in 16 KiB chunks through TRegularFileReader. On failure no bytes are returned, only
 * the missing flag or the error text.
 */
#include "model/WholeFile.h"

#include "model/RegularFile.h"

namespace trel {

TWholeFile ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes) {
  TWholeFile result;
  TRegularFileReader reader(file, maxBytes);
  result.Bytes.reserve(reader.SizeWhenOpened());
  char buffer[16384];
  while (const std::size_t n = reader.Read(buffer, sizeof buffer)) result.Bytes.append(buffer, n);
  result.Missing = reader.Missing();
  result.Error = reader.Error();
  if (!result.Ok()) result.Bytes.clear();
  return result;
}

}  // namespace trel
