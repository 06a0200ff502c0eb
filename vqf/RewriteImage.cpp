#include "vqf/RewriteImage.h"

#include "vqf/Rewrite.h"

namespace belvane {

bool WouldChange(File& source, const TagEdits& edits, HeaderSummary* after) {
  source.Seek(0);
  RewriteImage image(source);
  RewriteHeader(source, image, edits, {});
  if (after) {
    image.Seek(0);
    InspectHeader(image, *after);
  }
  return !image.SameAsSource();
}

}  // namespace belvane
