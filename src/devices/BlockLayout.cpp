/*
 * Reads and writes device blocks by walking a layout's rows, and checks a layout against its
 * variable table. DecodeBlock stages each carried row through the answer decoder, with Into or
 * Apply, so nothing reaches a variable until the decoder commits. EncodeBlock fills a zero buffer,
 * places each carried row, clamps values the wire cannot hold, records each one clamped, and
 * appends the whole buffer to the request in one step. Every width change goes through a 64-bit
 * integer, read from and written back to big-endian raw data. CheckLayout changes nothing and
 * returns one text per fault.
 */
#include "devices/BlockLayout.h"

#include <algorithm>
#include <utility>

#include "devices/AnswerDecoder.h"
#include "devices/BaseModule.h"
#include "devices/RequestBuilder.h"
#include "devices/TextFormat.h"
#include "model/ConversionMark.h"

namespace trel {

namespace {

// A narrower wire is widened the way the variable's raw value reads: by its
// conversion where it has one (SB signed, N not), else by its class.
bool SignedOnWire(const TVariableDescriptor& Row) {
  // The conversion's own signedness wins; without a conversion, only the SmallInt and Int classes
  // count as signed.
  if (const TScaledConversion* conversion = ConversionOf(Row.Conversion)) return conversion->Signed;
  return Row.Class == TVariableClass::SmallInt || Row.Class == TVariableClass::Int;
}

// The bytes the conversion says the device carries, 0 when it says nothing.
std::size_t ConversionWire(const TVariableDescriptor& Row) {
  const TScaledConversion* conversion = ConversionOf(Row.Conversion);
  // A conversion's WireLength counts when it is nonzero; otherwise its Length is what it carries.
  return conversion ? (conversion->WireLength ? conversion->WireLength : conversion->Length) : 0;
}

// Only whole numbers in big-endian bytes may travel narrower than they are kept.
bool Narrowable(const TVariableDescriptor& Row) {
  return IsIntegerClass(Row.Class) || Row.Class == TVariableClass::Double;
}

// With Signed set and the top wire bit set, the bits above the wire are filled with ones: {0xC8}
// reads -56, unsigned it reads 200. The bits < 64 test keeps an eight-byte read from shifting by
// 64.
std::int64_t ReadBigEndian(std::span<const std::uint8_t> Bytes, bool Signed) {
  std::uint64_t value = 0;
  for (std::uint8_t b : Bytes) value = value << 8 | b;
  const unsigned bits = static_cast<unsigned>(Bytes.size() * 8);
  if (Signed && bits < 64 && (value >> (bits - 1)) & 1) value |= ~std::uint64_t{0} << bits;
  return static_cast<std::int64_t>(value);
}

// Fills from the last byte backwards and keeps only the low bytes of Value, so callers clamp
// first: -56 into two bytes gives FF C8.
void WriteBigEndian(std::int64_t Value, std::span<std::uint8_t> Bytes) {
  auto v = static_cast<std::uint64_t>(Value);
  for (std::size_t i = Bytes.size(); i-- > 0; v >>= 8) Bytes[i] = static_cast<std::uint8_t>(v);
}

std::int64_t ReadLittleEndian(std::span<const std::uint8_t> Bytes) {
  std::uint64_t value = 0;
  // The last byte is taken first so the first byte ends up least significant: {0x34, 0x12} reads
  // 0x1234, never sign-extended.
  for (std::size_t i = Bytes.size(); i-- > 0;) value = value << 8 | Bytes[i];
  return static_cast<std::int64_t>(value);
}

// Writes the low byte first and drops whatever the span cannot hold.
void WriteLittleEndian(std::int64_t Value, std::span<std::uint8_t> Bytes) {
  auto v = static_cast<std::uint64_t>(Value);
  for (std::uint8_t& b : Bytes) {
    b = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

void CheckWidths(const TLayoutRow& Row, const TVariable& Variable) {
  // A zero width, or one wider than the variable holds, is a programming error and raises
  // EModuleError instead of failing the session.
  if (Row.WireWidth == 0 || Row.WireWidth > Variable.DataLength())
    throw EModuleError(
        StrFormat("Layout row of %s is %u bytes wide on the wire, the variable holds %zu",
                  Variable.Name().c_str(), unsigned{Row.WireWidth}, Variable.DataLength()));
}

}  // namespace

void DecodeBlock(TAnswerDecoder& Reader, const TBlockLayout& Layout,
                 const TDescribedVariables& Variables, std::uint8_t Release) {
  // Offsets count from the start taken once here, because each Seek moves the reader.
  const std::size_t start = Reader.StartOffset();
  for (const TLayoutRow& row : Layout.Rows) {
    // Rows newer than the device's release are not in its answer; constant rows exist only for
    // writes.
    if (!ReleaseCarries(Release, row.MinRelease) || row.Constant >= 0) continue;
    TVariable& variable = Variables[row.Variable];
    CheckWidths(row, variable);
    Reader.Seek(start + row.Offset);
    if (row.LittleEndian) {
      TRawData raw(variable.DataLength());
      // The wire value is rewritten as a big-endian raw value of the variable's full length and
      // moved into the staged action, so it outlives this iteration.
      WriteBigEndian(ReadLittleEndian(Reader.Bytes(row.WireWidth)), raw);
      Reader.Apply([&variable, raw = std::move(raw)] { variable.SetRawData(raw, true); });
      continue;
    }
    if (row.BitCount) {
      // Mask, then shift: with shift 4 and count 2 the mask is 0x30, so the byte 0xB4 gives (0xB4
      // & 0x30) >> 4 = 3.
      const std::int64_t field =
          (ReadBigEndian(Reader.Bytes(row.WireWidth), false) & row.BitMask()) >> row.BitShift;
      TRawData raw(variable.DataLength());
      WriteBigEndian(field, raw);
      Reader.Apply([&variable, raw = std::move(raw)] { variable.SetRawData(raw, true); });
      continue;
    }
    // With equal widths the decoder reads the bytes straight into the variable.
    if (row.WireWidth == variable.DataLength()) {
      Reader.Into(variable);
      continue;
    }
    // A narrower wire is widened by the variable's signedness: an SB byte 0xC8 in a 16-bit
    // variable stages FF C8, an N byte stages 00 C8.
    const std::int64_t value =
        ReadBigEndian(Reader.Bytes(row.WireWidth), SignedOnWire(Variables.Row(row.Variable)));
    TRawData raw(variable.DataLength());
    WriteBigEndian(value, raw);
    Reader.Apply([&variable, raw = std::move(raw)] { variable.SetRawData(raw, true); });
  }
  // Rows need not be in offset order, so the reader is left after the release's data rather than
  // after the last row walked.
  Reader.Seek(start + LayoutDataLength(Layout, Release));
}

std::vector<TLayoutClip> EncodeBlock(TRequestBuilder& Request, const TBlockLayout& Layout,
                                     const TDescribedVariables& Variables, std::uint8_t Release) {
  std::vector<TLayoutClip> clips;
  // The buffer starts zeroed: gaps stay zero, and bit fields below are ORed into it.
  TRawData data(std::max(Layout.WriteLength, LayoutDataLength(Layout, Release)), 0);
  for (const TLayoutRow& row : Layout.Rows) {
    if (!ReleaseCarries(Release, row.MinRelease)) continue;
    if (row.Constant >= 0) {
      data.at(row.Offset) = static_cast<std::uint8_t>(row.Constant);
      continue;
    }
    const TVariable& variable = Variables[row.Variable];
    CheckWidths(row, variable);
    const auto raw = variable.RawData();
    auto wire = std::span(data).subspan(row.Offset, row.WireWidth);
    if (row.LittleEndian) {
      const std::int64_t value = ReadBigEndian(raw, false);
      // Little-endian fields are unsigned: a one-byte field holds 0..255, so a raw 300 is sent as
      // 255 and recorded as a clip.
      const std::int64_t most = (std::int64_t{1} << (row.WireWidth * 8)) - 1;
      const std::int64_t sent = std::clamp<std::int64_t>(value, 0, most);
      if (sent != value) clips.push_back({variable.Name(), value, sent});
      WriteLittleEndian(sent, wire);
      continue;
    }
    if (row.BitCount) {
      const std::int64_t value = ReadBigEndian(raw, false);
      const std::int64_t most = (std::int64_t{1} << row.BitCount) - 1;
      const std::int64_t sent = std::clamp<std::int64_t>(value, 0, most);
      if (sent != value) clips.push_back({variable.Name(), value, sent});
      // ORing the shifted field keeps the bits already placed by other fields of the same byte:
      // value 3 at shift 4 adds 0x30.
      const std::int64_t merged = ReadBigEndian(wire, false) | (sent << row.BitShift);
      WriteBigEndian(merged, wire);
      continue;
    }
    // At equal width the raw bytes go out unchanged, with no clamping.
    if (row.WireWidth == raw.size()) {
      std::copy(raw.begin(), raw.end(), wire.begin());
      continue;
    }
    const bool isSigned = SignedOnWire(Variables.Row(row.Variable));
    const std::int64_t value = ReadBigEndian(raw, isSigned);
    const unsigned bits = row.WireWidth * 8u;
    // A signed byte spans -128..127 and an unsigned one 0..255; a raw -200 is sent as -128, never
    // wrapped.
    const std::int64_t lo = isSigned ? -(std::int64_t{1} << (bits - 1)) : 0;
    const std::int64_t hi =
        isSigned ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
    const std::int64_t sent = std::clamp(value, lo, hi);
    if (sent != value) clips.push_back({variable.Name(), value, sent});
    WriteBigEndian(sent, wire);
  }
  // The request gets the whole block at once, after every row has been placed.
  Request.Bytes(data);
  return clips;
}

std::vector<std::string> CheckLayout(const TBlockLayout& Layout,
                                     std::span<const TVariableDescriptor> Rows) {
  std::vector<std::string> faults;
  // Constant rows are named by their offset, and out-of-table indexes by their number, so fault
  // texts never index past Rows.
  auto nameOf = [&](const TLayoutRow& Row) {
    if (Row.Constant >= 0) return StrFormat("constant byte %u", unsigned{Row.Offset});
    return Row.Variable < Rows.size() ? DescriptorName(Rows[Row.Variable])
                                      : StrFormat("row %zu", Row.Variable);
  };
  // The releases the layout tells apart.
  std::vector<char> releases{'A'};
  // Overlaps are checked once for each release the layout tells apart: A, plus every distinct
  // MinRelease.
  for (const TLayoutRow& row : Layout.Rows) {
    if (std::find(releases.begin(), releases.end(), row.MinRelease) == releases.end())
      releases.push_back(row.MinRelease);
  }
  for (const TLayoutRow& row : Layout.Rows) {
    const std::string name = nameOf(row);
    // Constant rows skip every per-row check below, including the release and bit checks.
    if (row.Constant >= 0) continue;  // no variable to fit
    if (row.Variable >= Rows.size()) {
      faults.push_back(name + ": not in the table of " + std::to_string(Rows.size()) + " rows");
      continue;
    }
    const TVariableDescriptor& variable = Rows[row.Variable];
    // This is an else-if chain, so a row reports at most one of the width, narrowing and
    // conversion faults.
    if (row.WireWidth == 0 || row.WireWidth > variable.Width)
      faults.push_back(StrFormat("%s: %u bytes on the wire for a variable of %u", name.c_str(),
                                 unsigned{row.WireWidth}, unsigned{variable.Width}));
    else if (row.WireWidth < variable.Width && !Narrowable(variable))
      faults.push_back(name + ": a " + VariableClassName(variable.Class) +
                       " cannot travel narrower than it is kept");
    else if (const std::size_t wire = ConversionWire(variable); wire && wire != row.WireWidth)
      faults.push_back(StrFormat("%s: the row carries %u bytes, conversion %s puts %zu on the wire",
                                 name.c_str(), unsigned{row.WireWidth},
                                 ConversionMarkName(variable.Conversion), wire));
    if (row.BitCount && row.BitShift + row.BitCount > row.WireWidth * 8)
      faults.push_back(StrFormat("%s: bits %u..%u lie beyond its %u wire bytes", name.c_str(),
                                 unsigned{row.BitShift}, unsigned{row.BitShift} + row.BitCount - 1u,
                                 unsigned{row.WireWidth}));
    if (row.MinRelease < variable.MinRelease)
      faults.push_back(StrFormat("%s: carried from release %c, the variable exists from %c",
                                 name.c_str(), row.MinRelease, variable.MinRelease));
    if (row.MinRelease < 'A' || row.MinRelease > 'Z')
      faults.push_back(name + ": minimum release is not a letter");
  }
  for (char release : releases) {
    std::vector<std::pair<std::size_t, const TLayoutRow*>> carried;
    for (const TLayoutRow& row : Layout.Rows) {
      if (ReleaseCarries(static_cast<std::uint8_t>(release), row.MinRelease))
        carried.emplace_back(row.Offset, &row);
    }
    // After sorting by offset, each row is compared only with its predecessor.
    std::sort(carried.begin(), carried.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < carried.size(); ++i) {
      const TLayoutRow& before = *carried[i - 1].second;
      const TLayoutRow& row = *carried[i].second;
      // Bit fields may share a byte only at the same offset and width, and with disjoint masks.
      const bool sharedBits = before.Offset == row.Offset && before.BitCount && row.BitCount &&
                              before.WireWidth == row.WireWidth &&
                              (before.BitMask() & row.BitMask()) == 0;
      if (before.Offset + before.WireWidth > row.Offset && !sharedBits)
        faults.push_back(StrFormat("%s overlaps %s in release %c", nameOf(row).c_str(),
                                   nameOf(before).c_str(), release));
    }
  }
  // A later release only appends: its rows lie after every row of an earlier one.
  for (const TLayoutRow& row : Layout.Rows) {
    for (const TLayoutRow& earlier : Layout.Rows) {
      // A release-B row at offset 4 faults against a release-A row at offset 3 of width 2, which
      // reaches byte 4.
      if (earlier.MinRelease < row.MinRelease && earlier.Offset + earlier.WireWidth > row.Offset)
        faults.push_back(StrFormat("%s (release %c) lies before %s (release %c)",
                                   nameOf(row).c_str(), row.MinRelease, nameOf(earlier).c_str(),
                                   earlier.MinRelease));
    }
  }
  // The reach is taken over the rows of every release.
  std::size_t end = 0;
  for (const TLayoutRow& row : Layout.Rows)
    end = std::max<std::size_t>(end, row.Offset + row.WireWidth);
  // A write length of 0 means the write is as long as the rows reach, so it is never short.
  if (Layout.WriteLength != 0 && Layout.WriteLength < end)
    faults.push_back(StrFormat("write length %zu is short of the rows, which reach %zu",
                               Layout.WriteLength, end));
  return faults;
}

}  // namespace trel
