#include "app/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iterator>

#include "model/Formatting.h"
#include "model/WholeFile.h"

namespace trel {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

EIniFileError SystemError(const std::string& what, const std::filesystem::path& file) {
  const std::string reason = std::strerror(errno);
  return EIniFileError(what + " " + file.string() + ": " + reason, reason);
}

// Closes a descriptor and removes the temporary file unless released.
struct TTempFile {
  int fd = -1;
  std::string path;
  ~TTempFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// A writer killed between writing its temporary file and renaming it leaves
// the file behind ("." + name + ".XXXXXX", hidden): the next write of the
// same file removes such leftovers. One younger than a minute may belong to
// a writer still at work and stays.
void RemoveStaleTemporaries(const std::filesystem::path& Folder, const std::string& Name) {
  constexpr std::size_t kSuffix = 6;  // what mkstemp puts in
  constexpr auto kStale = std::chrono::minutes(1);
  const std::string prefix = "." + Name + ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != prefix.size() + kSuffix || !name.starts_with(prefix) ||
        !std::all_of(name.end() - kSuffix, name.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; }))
      continue;
    std::error_code ignored;
    const auto written = entry.last_write_time(ignored);
    if (ignored || !entry.is_regular_file(ignored) ||
        std::filesystem::file_time_type::clock::now() - written < kStale)
      continue;
    std::filesystem::remove(entry.path(), ignored);
  }
}

}  // namespace

TIniFile TIniFile::LoadFromFile(const std::filesystem::path& file) {
  const TWholeFile content = ReadWholeFile(file, kMaxFileSize);
  if (content.Missing) return {};
  if (!content.Ok())
    throw EIniFileError("Cannot read " + file.string() + ": " + content.Error, content.Error);
  return Parse(content.Bytes);
}

TIniFile TIniFile::Parse(std::string_view text) {
  TIniFile ini;
  ini.FSections.push_back({});
  // Editors on Windows may start the file with a UTF-8 byte-order mark (one
  // that went through two of them with two); a mark left in place would hide
  // the first section, and once written back, move its keys on the next read.
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Any line end: a file saved with lone CRs is as many lines, not one.
  for (const std::string_view raw : SplitTextLines(text)) {
    const std::string_view line = Trim(raw);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      ini.FSections.push_back({std::string(Trim(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    TLine parsed{std::string(raw), {}, {}};
    const auto eq = line.find('=');
    if (!line.empty() && line.front() != ';' && line.front() != '#' &&
        eq != std::string_view::npos && eq > 0) {
      parsed.key = std::string(Trim(line.substr(0, eq)));
      parsed.value = std::string(Trim(line.substr(eq + 1)));
    }
    ini.FSections.back().lines.push_back(std::move(parsed));
  }
  return ini;
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
  for (auto& s : FSections)
    if (!s.name.empty() && SameName(s.name, name)) return &s;
  return nullptr;
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view name) const {
  return const_cast<TIniFile*>(this)->FindSection(name);
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

std::optional<std::string> TIniFile::Read(std::string_view section, std::string_view key) const {
  const TSection* s = FindSection(section);
  if (!s) return std::nullopt;
  for (const auto& line : s->lines)
    if (!line.key.empty() && SameName(line.key, key)) return line.value;
  return std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string& def) const {
  return Read(section, key).value_or(def);
}

long long TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                long long def) const {
  const auto text = Read(section, key);
  if (!text || text->empty()) return def;
  const char* first = text->data();
  const char* last = first + text->size();
  if (*first == '+') ++first;
  long long value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc{} || end != last) return def;
  return value;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  // A value is one line of the file: a line break inside it would end the
  // value there and make the rest read as keys or sections of their own.
  value = value.substr(0, value.find_first_of("\r\n"));
  TSection* s = FindSection(section);
  if (!s) {
    if (FSections.empty()) FSections.push_back({});
    FSections.push_back({std::string(section), {}});
    s = &FSections.back();
  }
  for (auto& line : s->lines)
    if (!line.key.empty() && SameName(line.key, key)) {
      line.value = std::string(value);
      line.text.clear();
      return;
    }
  // New keys go after the section's last key, before trailing blank lines.
  auto pos = s->lines.end();
  while (pos != s->lines.begin() && std::prev(pos)->key.empty() &&
         Trim(std::prev(pos)->text).empty())
    --pos;
  s->lines.insert(pos, TLine{{}, std::string(key), std::string(value)});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, long long value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string TIniFile::ToText() const {
  std::string out;
  // Every section but the lines before the first has its header line, an
  // empty name ("[]") too: dropped, its keys would join the section before.
  for (const auto& s : FSections) {
    if (&s != &FSections.front()) out += "[" + s.name + "]\n";
    for (const auto& line : s.lines)
      out += line.key.empty() || !line.text.empty() ? line.text + "\n"
                                                    : line.key + "=" + line.value + "\n";
  }
  return out;
}

void TIniFile::SaveToFile(const std::filesystem::path& file) const {
  WriteFileAtomically(file, ToText());
}

void WriteFileAtomically(const std::filesystem::path& link, std::string_view content) {
  // A settings file kept elsewhere and linked into place stays linked: the
  // new content replaces the file the link points to, not the link.
  std::error_code ec;
  std::filesystem::path file = link;
  if (std::filesystem::is_symlink(link, ec)) {
    file = std::filesystem::weakly_canonical(link, ec);
    if (ec)
      throw EIniFileError("Cannot resolve the link " + link.string() + ": " + ec.message(),
                          ec.message());
  }
  const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  RemoveStaleTemporaries(folder, file.filename().string());
  TTempFile temp;
  temp.path = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  temp.fd = ::mkstemp(temp.path.data());
  if (temp.fd < 0) {
    temp.path.clear();
    throw EIniFileError(SystemError("Cannot create a temporary file for", file));
  }
  struct stat old {};
  const mode_t mode = ::stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  ::fchmod(temp.fd, mode);
  for (std::size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(temp.fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EIniFileError(SystemError("Cannot write", file));
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(temp.fd) != 0) throw EIniFileError(SystemError("Cannot write", file));
  const int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) throw EIniFileError(SystemError("Cannot write", file));
  if (::rename(temp.path.c_str(), file.c_str()) != 0)
    throw EIniFileError(SystemError("Cannot replace", file));
  temp.path.clear();
}

}  // namespace trel
