/*
 * Reads and writes single header fields at the file's current position without seeking, so callers
 * must take them in the order they are stored.
 */
#include "vqf/Fields.h"

#include "io/IoError.h"

namespace belvane {
namespace {

std::uint32_t ReadHalf(File& file) {
  unsigned char half[2];
  file.ReadExact(half, sizeof half);
  return (std::uint32_t{half[0]} << 8) | half[1];
}

}  // namespace

ChunkId ReadInfo(File& file) {
  ChunkId id{};
  file.ReadExact(id.data(), id.size());
  return id;
}

std::int32_t ReadLen(File& file) {
  // The halves are read in separate statements because operands of one expression have no fixed
  // order. Bytes 00 00 01 2C give 300, and FF FF FF FF gives -1.
  const std::uint32_t high = ReadHalf(file);
  const std::uint32_t low = ReadHalf(file);
  return static_cast<std::int32_t>((high << 16) | low);
}

std::string ReadLine(File& file, std::int32_t count) {
  if (count <= 0) return {};
  // Checked before the string is allocated, so a false length cannot claim up to 2 GB.
  if (!file.HasBytesLeft(count)) ThrowReadBeyondEnd();
  std::string text(static_cast<std::size_t>(count), '\0');
  file.ReadExact(text.data(), text.size());
  return text;
}

void WriteInfo(File& file, const ChunkId& id) { file.WriteExact(id.data(), id.size()); }

void WriteLen(File& file, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(bits >> 24),
                                  static_cast<unsigned char>(bits >> 16),
                                  static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
  file.WriteExact(bytes, sizeof bytes);
}

void WriteLine(File& file, const std::string& text) { file.WriteExact(text.data(), text.size()); }

}  // namespace belvane
