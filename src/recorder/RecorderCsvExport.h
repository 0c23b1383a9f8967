#pragma once

// A recording file exported to CSV as it is read: each row goes to the
// output as its sample line is decoded, so that memory does not grow with
// the recording (a piece of the file, a piece of the output and the
// variables' names are all it holds). The file is gone through twice: its
// headers first, since a set met late in the file may add a column, then
// its samples. The table is the one RecorderCsv makes of the same file
// loaded whole, and reading reports what ReadRecorderFile reports.

#include <filesystem>
#include <string>
#include <vector>

#include "recorder/RecorderCsv.h"
#include "recorder/RecorderFile.h"
#include "recorder/RecorderFileVariables.h"

namespace trel {

struct TRecorderCsvResult {
  // What reading the samples reported; after an Error nothing was written.
  TRecorderLoad Load;
  // Why the output could not be written, or empty. The file there then
  // stays as it was, and no temporary file is left beside it.
  std::string WriteError;
};

class TRecorderCsvExport {
 public:
  // Reads File's headers; every name it writes becomes a variable made by
  // StandIn, once for both readings.
  TRecorderCsvExport(std::filesystem::path File, TRecorderStandIn StandIn);
  TRecorderCsvExport(const TRecorderCsvExport&) = delete;
  TRecorderCsvExport& operator=(const TRecorderCsvExport&) = delete;

  // What reading the headers reported. An Error (the file cannot be read,
  // or it stops reading) means the file cannot be exported; the Warning
  // names the unknown variables, the damaged lines are not read yet.
  const TRecorderLoad& Headers() const { return FHeaders; }

  // Reads the samples and writes the table of Columns (as RecorderCsv
  // chooses them) to Out, through a temporary file beside it that takes
  // Out's place after the last row. Reading goes on to the end of the file
  // when writing fails, so that the warning is whole.
  TRecorderCsvResult Write(const std::vector<std::string>& Columns,
                           const std::filesystem::path& Out);
  // Reads the samples without writing anything: what reading reports for
  // a file that is not exported after all.
  TRecorderLoad ReadSamples();

 private:
  std::filesystem::path FFile;
  TRecorderStandIn FStandIn;
  TRecorderFileVariables FVariables{FStandIn};
  TRecorderCsvTable FTable;
  TRecorderLoad FHeaders;
};

}  // namespace trel
