#pragma once

// Byte layouts of device blocks as data. A layout row places one variable of
// a state's table (by its row index) at a data offset with the number of
// bytes it takes on the wire, from a minimum release on. One decoder reads
// every block through the bounded answer decoder and one encoder writes
// every block into a request, both walking the same rows, so a read and a
// write of a block can never disagree about where a value lies.
//
// The wire width may be narrower than the variable: a signed byte carried in
// a 16-bit variable (mark SB) is sign-extended when read (0xC8 reads -56)
// and a raw value beyond the byte is sent as the nearest value the byte
// holds, never wrapped; a byte carried as the low byte of a 16-bit raw value
// (mark N) is read with a zero high byte. The variable's conversion says
// whether its raw value is signed; without one its class does.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/VariableDescriptor.h"

namespace trel {

class TAnswerDecoder;
class TRequestBuilder;

struct TLayoutRow {
  std::size_t Variable = 0;    // row index in the state's table
  std::uint16_t Offset = 0;    // from the first data byte of the block
  std::uint8_t WireWidth = 1;  // bytes on the wire
  char MinRelease = 'A';       // the block carries it from this release on
  // A bit field of the wire bytes: BitCount bits from bit BitShift (0: the
  // whole bytes). Fields of one byte share its offset with disjoint bits.
  std::uint8_t BitShift = 0;
  std::uint8_t BitCount = 0;
  // Least significant byte first, and unsigned (the colour numbers of the
  // driver panel; everything else on the wire is big-endian).
  bool LittleEndian = false;
  // A byte of the write that carries this value whatever the state holds
  // (-1: the row's variable); reads skip it.
  std::int16_t Constant = -1;

  constexpr std::uint32_t BitMask() const {
    return BitCount ? ((std::uint32_t{1} << BitCount) - 1) << BitShift : 0xFFFFFFFFu;
  }
};

// A bit field of one wire byte.
constexpr TLayoutRow BitField(std::size_t Variable, std::uint16_t Offset, std::uint8_t Shift,
                              std::uint8_t Count, char MinRelease = 'A') {
  return {Variable, Offset, 1, MinRelease, Shift, Count};
}

struct TBlockLayout {
  std::span<const TLayoutRow> Rows;
  // Data bytes a write always carries (0: as far as the rows of the release reach).
  std::size_t WriteLength = 0;
};

// A little-endian unsigned number of Width bytes.
constexpr TLayoutRow LittleEndianField(std::size_t Variable, std::uint16_t Offset,
                                       std::uint8_t Width, char MinRelease = 'A') {
  return {Variable, Offset, Width, MinRelease, 0, 0, true};
}

// A write byte that always carries Value.
constexpr TLayoutRow ConstantField(std::uint16_t Offset, std::uint8_t Value,
                                   char MinRelease = 'A') {
  return {0, Offset, 1, MinRelease, 0, 0, false, Value};
}

// Whether a device of release byte Release (a letter, either case) carries
// a row of MinRelease. Rows of release A are in every block, also of a
// device whose release byte is not a letter.
constexpr bool ReleaseCarries(std::uint8_t Release, char MinRelease) {
  if (MinRelease <= 'A') return true;
  const std::uint8_t upper = Release >= 'a' && Release <= 'z' ? Release - ('a' - 'A') : Release;
  return upper >= 'A' && upper <= 'Z' && upper >= static_cast<std::uint8_t>(MinRelease);
}

// Data bytes the rows carried by Release reach.
constexpr std::size_t LayoutDataLength(const TBlockLayout& Layout, std::uint8_t Release) {
  std::size_t end = 0;
  for (const TLayoutRow& row : Layout.Rows) {
    if (ReleaseCarries(Release, row.MinRelease) && row.Offset + row.WireWidth > end)
      end = row.Offset + row.WireWidth;
  }
  return end;
}

// The whole answer a read of the block needs from a device of Release: the
// bytes before the data, the data, the checksum byte.
constexpr std::size_t LayoutAnswerLength(const TBlockLayout& Layout, std::uint8_t Release,
                                         std::size_t DataOffset) {
  return DataOffset + LayoutDataLength(Layout, Release) + 1;
}

// Stages the rows carried by Release from the answer into Variables (nothing
// reaches a variable before the decoder commits) and leaves the decoder just
// after them. Offsets count from the decoder's start offset.
void DecodeBlock(TAnswerDecoder& Reader, const TBlockLayout& Layout,
                 const TDescribedVariables& Variables, std::uint8_t Release);

// A value the wire could not carry and what was sent instead.
struct TLayoutClip {
  std::string Variable;
  std::int64_t Value;
  std::int64_t Sent;
};

// Appends the block's data for a device of Release to Request: the rows it
// carries at their offsets, zeros in between and after them up to the
// write length. Returns the values that did not fit their wire width, each
// sent as the nearest value that does.
std::vector<TLayoutClip> EncodeBlock(TRequestBuilder& Request, const TBlockLayout& Layout,
                                     const TDescribedVariables& Variables, std::uint8_t Release);

// Everything wrong with a layout over its table, one text per fault: rows
// that name no row of the table, wire widths the variable cannot take,
// overlapping rows in any release (bit fields of a byte may share it when
// their bits do not), release-gated rows that are not a tail
// after the rows of earlier releases, a row carried before its variable
// exists, and a write length short of the rows.
std::vector<std::string> CheckLayout(const TBlockLayout& Layout,
                                     std::span<const TVariableDescriptor> Rows);

}  // namespace trel
