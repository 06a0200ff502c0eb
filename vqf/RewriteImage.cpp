#include "vqf/RewriteImage.h"

#include "vqf/Rewrite.h"

namespace belvane {

bool WouldChange(File& source, const TagEdits& edits, HeaderSummary* after) {
  source.Seek(0);
  RewriteImage image(source);
  RewriteHeader(source, image, edits, {});
  if (after) {
    image.Seek(0);
    try {
      InspectHeader(image, *after);
    } catch (const Error&) {
      // What the new version holds up to the error is what a dry run can show of it.
    }
  }
  return !image.SameAsSource();
}

}  // namespace belvane
