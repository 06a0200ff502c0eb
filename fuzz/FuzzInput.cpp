/*
 * Decodes bytes front to back through one shared position, so the order of the calls is the input
 * format. The fuzz targets take the short-read knob first and the file last, through Rest.
 * Changing an order or a size here gives stored seeds another meaning.
 */
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <array>

namespace belvane::fuzz {

std::uint8_t FuzzInput::TakeByte() { return used_ < size_ ? data_[used_++] : 0; }

std::string FuzzInput::TakeBytes(std::size_t count) {
  // Clamping keeps used_ from passing size_, so the unsigned subtraction cannot wrap; a short
  // input gives a shorter text.
  const std::size_t taken = std::min(count, size_ - used_);
  std::string bytes(reinterpret_cast<const char*>(data_ + used_), taken);
  used_ += taken;
  return bytes;
}

std::string FuzzInput::Rest() { return TakeBytes(size_ - used_); }

std::size_t TakeShortReadKnob(FuzzInput& input) { return input.TakeByte() % 8; }

TagEdits TakeTagEdits(FuzzInput& input) {
  const std::uint8_t flags = input.TakeByte();
  TagEdits edits;
  edits.HeaderPtr = HeaderPtrChoiceAt(input.TakeByte() % 7);
  std::array<std::size_t, 5> lengths{};
  for (auto& length : lengths) length = input.TakeByte() % 16;

  std::array<TagEdit*, 4> texts{&edits.Title, &edits.Author, &edits.Copyright, &edits.Comment};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    texts[i]->Change = (flags >> i) & 1;
    texts[i]->Text = input.TakeBytes(lengths[i]);
  }
  edits.FileName.Change = (flags >> 4) & 1;
  edits.FileName.Keep = (flags >> 5) & 1;
  edits.FileName.Text = input.TakeBytes(lengths[4]);

  const std::uint8_t drops = input.TakeByte();
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i]->Drop = (drops >> i) & 1;
  for (auto& extra : edits.ExtraTags) {
    // Bit 0 is change, bit 1 drop, the next three the text length: 0x0D changes the tag to a text
    // of up to 3 bytes.
    const std::uint8_t knob = input.TakeByte();
    extra.Change = knob & 1;
    extra.Drop = (knob >> 1) & 1;
    extra.Text = input.TakeBytes((knob >> 2) % 8);
  }
  return edits;
}

}  // namespace belvane::fuzz
