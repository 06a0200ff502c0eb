/*
 * Turns a set of tag values into the bytes of a VQF file by feeding them to VqfBuilder in a fixed
 * chunk order.
 */
#include "tests/support/TaggedFile.h"

#include "tests/support/VqfBuilder.h"

namespace belvane::testing {

std::string FileWith(const Tags& tags) {
  VqfBuilder builder;
  builder.Comm(1, 96, 44)
      .Add("NAME", tags.title)
      .Add("AUTH", tags.author)
      .Add("(c) ", tags.copyright)
      .Add("COMT", tags.comment);
  if (tags.file) builder.Add("FILE", *tags.file);
  builder.Data(PatternBytes(1000), 1000);
  // Index 0 is COMM, so 1 designates NAME.
  if (tags.pointsAt) builder.HeaderPointsAt(*tags.pointsAt);
  return builder.Build();
}

Tags With(const std::function<void(Tags&)>& change) {
  Tags tags;
  change(tags);
  return tags;
}

}  // namespace belvane::testing
