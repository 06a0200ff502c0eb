/*
 * Checks RewriteHeader, which copies a VQF file to another with edited tags put in place and the
 * header size reckoned anew. Tests build both the source and the expected file with VqfBuilder and
 * compare them byte for byte, so anything moved, lost or converted shows. Edits collects the
 * changes by chained calls, Rewrite runs them between two memory files and returns the bytes and
 * progress reports, and RewriteFailure returns the error and what was written before it. Later
 * tests use real files, a file that claims more bytes than it gives, and a sparse file too long
 * for a header size.
 */
#include "vqf/Rewrite.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "io/IoError.h"
#include "io/PosixFileSystem.h"
#include "tests/support/LargeFiles.h"
#include "tests/support/MemoryFile.h"
#include "tests/support/NewFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/VqfBuilder.h"
#include "vqf/Batch.h"
#include "vqf/HeaderSummary.h"
#include "vqf/RewriteImage.h"
#include "vqf/TagTable.h"

namespace belvane {
namespace {

using testing::PatternBytes;
using testing::VqfBuilder;

// One fixed stream for the fixtures made by Header(), so a byte lost or added ahead of it shifts
// the stream and fails the comparison.
const std::string kStream = PatternBytes(64, 7);

// The stream every fixture ends with, behind a "DATA" length that is carried over as read.
VqfBuilder Header() { return VqfBuilder().Data(kStream, 64); }

// Here the length field need not agree with the 64 bytes that follow, which lets a test see
// whether the rewrite carries the field over or works it out again.
VqfBuilder Header(std::uint32_t dataLength) { return VqfBuilder().Data(kStream, dataLength); }

// Each setter returns the object itself, so calls chain on a temporary. Whoever keeps the result
// must copy it, as the case tables and a plain auto do; a reference would outlive the temporary.
struct Edits {
  TagEdits value;
  Edits& Title(std::string text) { return Set(value.Title, std::move(text)); }
  Edits& Author(std::string text) { return Set(value.Author, std::move(text)); }
  Edits& Copyright(std::string text) { return Set(value.Copyright, std::move(text)); }
  Edits& Comment(std::string text) { return Set(value.Comment, std::move(text)); }
  Edits& FileName(std::string text, bool keep) {
    // The first true marks the tag as changed. With keep false each FILE chunk is dropped and the
    // text is not used, as the cases passing "ignored" show.
    value.FileName = {true, keep, std::move(text)};
    return *this;
  }
  Edits& Pointer(HeaderPtrChoice choice) {
    value.HeaderPtr = choice;
    return *this;
  }
  // Any tag of the table, by its key.
  Edits& Tag(const char* key, std::string text) {
    // The key must be one the tag table has, since the index found is dereferenced unchecked.
    value.Write(*TagIndexNamed(key), std::move(text));
    return *this;
  }
  Edits& Remove(const char* key) {
    value.Remove(*TagIndexNamed(key));
    return *this;
  }

 private:
  Edits& Set(TagEdit& edit, std::string text) {
    // The flag, not the text, says that a tag is changed: an empty text with the flag set writes a
    // zero-length chunk, while an edit never set leaves the tag as it stands.
    edit = {true, std::move(text)};
    return *this;
  }
};

struct Outcome {
  std::string bytes;
  std::vector<int> reports;
};

// maxChunk makes the source's reads come short; left at 0 it gives the plain run that the short
// ones are compared with. The checks in here are EXPECT and not ASSERT because ASSERT returns
// without a value, which a function with a result cannot do.
Outcome Rewrite(const std::string& source, const TagEdits& edits, std::size_t maxChunk = 0) {
  MemoryFile in(source, maxChunk);
  MemoryFile out;
  Outcome outcome;
  RewriteHeader(in, out, edits, [&](int percent) { outcome.reports.push_back(percent); });
  EXPECT_EQ(in.Bytes(), source) << "the source is only read";
  // The rewrite must leave both files open, since closing them is up to the caller, as the tests
  // on real files do once it has returned.
  EXPECT_FALSE(in.Closed());
  EXPECT_FALSE(out.Closed());
  outcome.bytes = out.Bytes();
  return outcome;
}

// The message of the I/O error the rewrite raised, and what the temporary file then held.
struct Failure {
  std::string message;
  std::string written;
};

Failure RewriteFailure(const std::string& source, const TagEdits& edits) {
  MemoryFile in(source);
  // Declared outside the try so that the bytes written before the failure can still be read in the
  // handler.
  MemoryFile out;
  try {
    RewriteHeader(in, out, edits, [](int) {});
  } catch (const IoError& error) {
    return {error.what(), out.Bytes()};
  }
  // Only an IoError counts as the expected failure. Another exception passes through and fails the
  // test, and a rewrite that succeeds is reported here, with empty strings returned to the caller.
  ADD_FAILURE() << "the rewrite succeeded";
  return {};
}

// Both files are held as builders and built only when compared. Header() sets the stream first,
// yet chunks added afterwards still come ahead of DATA, so a case lists its chunks in file order.
struct LayoutCase {
  const char* name;
  VqfBuilder source;
  Edits edits;
  VqfBuilder expected;
};

TEST(RewriteHeader, PlacesChangedTagsAndCopiesTheRest) {
  // A tag the file has is replaced where it stands, at each occurrence; one it lacks goes just
  // ahead of DATA in the table's order, whatever order the edits were made in. IDs match on all
  // four bytes, so "name" and "(c)" with a zero byte are other chunks and are copied. A text
  // length with the top bit set counts as no payload: the next chunk starts right after the 8-byte
  // head.
  const std::vector<LayoutCase> cases = {
      {"replaces in place and inserts before DATA", Header().Add("NAME", "old title").Comm(1, 96, 44),
       Edits().Title("T").Author("AB"), Header().Add("NAME", "T").Comm(1, 96, 44).Add("AUTH", "AB")},
      {"replaces every occurrence", Header().Add("NAME", "a").Comm(1, 96, 44).Add("NAME", "bb"),
       Edits().Title("new"), Header().Add("NAME", "new").Comm(1, 96, 44).Add("NAME", "new")},
      {"inserts missing tags in table order", Header().Add("COMT", "kept comment").Comm(0, 48, 22),
       Edits().FileName("f.vqf", true).Copyright("C").Author("Au").Title("Ti"),
       Header()
           .Add("COMT", "kept comment")
           .Comm(0, 48, 22)
           .Add("NAME", "Ti")
           .Add("AUTH", "Au")
           .Add("(c) ", "C")
           .Add("FILE", "f.vqf")},
      {"drops every FILE without keep",
       Header().Comm(1, 96, 44).Add("FILE", "x").Add("NAME", "t").Add("FILE", "yy"),
       Edits().FileName("ignored", false), Header().Comm(1, 96, 44).Add("NAME", "t")},
      {"writes nothing for a dropped FILE that was absent", Header().Comm(1, 96, 44).Add("NAME", "t"),
       Edits().FileName("ignored", false), Header().Comm(1, 96, 44).Add("NAME", "t")},
      {"keeps FILE with the new text", Header().Add("FILE", "old.vqf").Comm(1, 96, 44),
       Edits().FileName("new name.vqf", true), Header().Add("FILE", "new name.vqf").Comm(1, 96, 44)},
      {"writes an empty text as a zero-length chunk", Header().Add("NAME", "old").Comm(1, 96, 44),
       Edits().Title("").Comment(""), Header().Add("NAME", "").Comm(1, 96, 44).Add("COMT", "")},
      {"stores a comment's line breaks as they are", Header().Comm(1, 96, 44), Edits().Comment("a\r\nb"),
       Header().Comm(1, 96, 44).Add("COMT", "a\r\nb")},
      {"carries text bytes unconverted", Header().Comm(1, 96, 44),
       Edits().Title(std::string("\xE9t\xE9\0x", 5)),
       Header().Comm(1, 96, 44).Add("NAME", std::string("\xE9t\xE9\0x", 5))},
      {"copies unknown and short chunks unchanged in place",
       Header()
           .Add("COMM", "short")
           .Add("XYZW", PatternBytes(30))
           .Add(std::string("(c)\0", 4), "not copyright")
           .Add("name", "case matters"),
       Edits().Title("T").Copyright("C"),
       Header()
           .Add("COMM", "short")
           .Add("XYZW", PatternBytes(30))
           .Add(std::string("(c)\0", 4), "not copyright")
           .Add("name", "case matters")
           .Add("NAME", "T")
           .Add("(c) ", "C")},
      {"leaves unchanged tags as they stand", Header().Add("NAME", "n").Add("AUTH", "a").Add("FILE", "f"),
       Edits().Author("new author"), Header().Add("NAME", "n").Add("AUTH", "new author").Add("FILE", "f")},
      {"copies a text whose length has the top bit set as it stands, with no payload",
       Header().AddWithLength("NAME", "", 0x80000000).AddWithLength("FILE", "", 0xFFFFFFFF).Add("AUTH", "a"),
       Edits().Author("b"),
       Header().AddWithLength("NAME", "", 0x80000000).AddWithLength("FILE", "", 0xFFFFFFFF).Add("AUTH", "b")},
      {"replaces a text whose length has the top bit set, skipping no payload",
       Header().AddWithLength("NAME", "", 0xFFFFFFF0).Comm(1, 96, 44).AddWithLength("NAME", "", 0x80000000),
       Edits().Title("new"), Header().Add("NAME", "new").Comm(1, 96, 44).Add("NAME", "new")},
      {"drops a file name whose length has the top bit set",
       Header().AddWithLength("FILE", "", 0x80000000).Comm(1, 96, 44), Edits().FileName("", false),
       Header().Comm(1, 96, 44)},
      {"keeps the DATA length as read", Header(0xDEADBEEF).Comm(1, 96, 44), Edits().Title("T"),
       Header(0xDEADBEEF).Comm(1, 96, 44).Add("NAME", "T")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Rewrite(test.source.Build(), test.edits.value).bytes, test.expected.Build());
  }
}

TEST(RewriteHeader, PlacesTheFurtherTagsAsItPlacesTheFive) {
  // Four zero bytes serve as the ID of an empty chunk, which with its zero length is 8 zero bytes
  // in the file.
  const std::string empty(4, '\0');
  // An empty text and a removal differ: the first leaves a zero-length chunk, or adds one where
  // the tag was absent, and the second leaves no chunk at all. New tags follow unknown chunks such
  // as XTRA, and NAME still comes ahead of the further tags though it was asked for last.
  const std::vector<LayoutCase> cases = {
      {"replaces every occurrence in place", Header().Add("ALBM", "a").Comm(1, 96, 44).Add("ALBM", "bb"),
       Edits().Tag("album", "new"), Header().Add("ALBM", "new").Comm(1, 96, 44).Add("ALBM", "new")},
      {"inserts after the five, in the table's order", Header().Comm(1, 96, 44).Add("XTRA", "x"),
       Edits().Tag("words", "W").Tag("album", "A").Tag("genre", "G").Tag("title", "T"),
       Header()
           .Comm(1, 96, 44)
           .Add("XTRA", "x")
           .Add("NAME", "T")
           .Add("ALBM", "A")
           .Add("GENR", "G")
           .Add("WORD", "W")},
      {"removes every chunk of a tag",
       Header().Add("GENR", "a").Comm(1, 96, 44).Add("GENR", "b").Add("TRCK", "1"), Edits().Remove("genre"),
       Header().Comm(1, 96, 44).Add("TRCK", "1")},
      {"removes one of the window's tags", Header().Add("NAME", "a").Add("AUTH", "b").Add("NAME", "c"),
       Edits().Remove("title"), Header().Add("AUTH", "b")},
      {"removing a tag the file lacks writes nothing", Header().Comm(1, 96, 44),
       Edits().Remove("note").Remove("comment"), Header().Comm(1, 96, 44)},
      {"writes an empty text as a zero-length chunk", Header().Add("TRCK", "12").Comm(1, 96, 44),
       Edits().Tag("track", "").Tag("band", ""), Header().Add("TRCK", "").Comm(1, 96, 44).Add("BAND", "")},
      {"keeps what is not changed as it stands",
       Header().Add("PROD", "p").AddWithLength("SING", "", 0x80000000).Add("NAME", "n"), Edits().Title("t"),
       Header().Add("PROD", "p").AddWithLength("SING", "", 0x80000000).Add("NAME", "t")},
      {"replaces a tag whose length has the top bit set, skipping no payload",
       Header().AddWithLength("NOTE", "", 0xFFFFFFF0).Comm(1, 96, 44), Edits().Tag("note", "n"),
       Header().Add("NOTE", "n").Comm(1, 96, 44)},
      {"copies a run of empty chunks byte for byte",
       Header().Add(empty, "").Add(empty, "").Add(empty, "").Add("NAME", "old"), Edits().Title("new"),
       Header().Add(empty, "").Add(empty, "").Add(empty, "").Add("NAME", "new")},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Rewrite(test.source.Build(), test.edits.value).bytes, test.expected.Build());
  }
}

// A run of empty chunks is walked in one step, in the source and in the new header; the
// header size follows the chunk it designated as a walk of one chunk after another would.
TEST(RewriteHeader, DesignatesInARunAsChunkByChunk) {
  const std::string empty(4, '\0');
  const auto run = [&](const std::string& title) {
    // Chunks by index: NAME 0, the three empty ones 1 to 3, COMM 4 and DATA 5. A source that
    // designates 3 therefore ends up designating 1, because the new header is searched for the
    // first chunk with the same ID.
    return Header().Add("NAME", title).Add(empty, "").Add(empty, "").Add(empty, "").Comm(1, 96, 44);
  };
  const std::vector<LayoutCase> cases = {
      {"default inside the run takes its first chunk", run("a").HeaderPointsAt(3), Edits().Title("longer"),
       run("longer").HeaderPointsAt(1)},
      {"DATA behind the run", run("a").HeaderPointsAt(2), Edits().Title("b").Pointer(kPtrData),
       run("b").HeaderPointsAt(5)},
      {"COMM behind the run", run("a"), Edits().Pointer(kPtrComm), run("a").HeaderPointsAt(4)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Rewrite(test.source.Build(), test.edits.value).bytes, test.expected.Build());
  }
  // Whole blocks of empty chunks, read in short pieces too.
  std::string longRun = VqfBuilder().Add("NAME", "t").Build().substr(0, 25) + std::string(8 * 200000, '\0') +
                        VqfBuilder().Data(kStream, 64).Build().substr(16);
  // The cut at 25 keeps the 16-byte preamble, NAME's 8-byte head and its one letter. The header
  // size, at bytes 12 to 15, is counted from byte 16, so to designate DATA behind the run it must
  // be 9 + 1600000 = 1600009.
  longRun.replace(12, 4, testing::BigEndian32(9 + 8 * 200000));
  // 4999 is no multiple of 8, so short reads end in the middle of an empty chunk and the walk has
  // to carry on from there.
  for (const std::size_t maxChunk : {0, 4999})
    EXPECT_EQ(Rewrite(longRun, TagEdits{}, maxChunk).bytes, longRun);
}

// The source for the header pointer cases; the longer title moves every later chunk.
VqfBuilder PointerSource() {
  // HeaderPointsAt counts these chunks from 0: COMM 0, NAME 1, AUTH 2, COMT 3, FILE 4 and DATA 5.
  // Where a builder is not told where to point, its header size designates DATA.
  return Header().Comm(1, 96, 44).Add("NAME", "old").Add("AUTH", "Au").Add("COMT", "c").Add("FILE", "f.vqf");
}

// The title grows from 3 to 14 bytes, so what follows NAME moves by 11. AUTH, for one, goes from
// byte 47 to byte 58, and a header size designating it from 31 to 42.
VqfBuilder PointerResult() {
  return Header()
      .Comm(1, 96, 44)
      .Add("NAME", "A longer title")
      .Add("AUTH", "Au")
      .Add("COMT", "c")
      .Add("FILE", "f.vqf");
}

Edits LongerTitle(HeaderPtrChoice choice) { return Edits().Title("A longer title").Pointer(choice); }

// Texts of every tag but the author with lengths whose top bit is set, ahead of COMM.
VqfBuilder TopBitTexts() {
  // Each of the three texts is only its 8-byte head, so COMM starts at byte 40 and its header size
  // is 24. A walk that believed the lengths would never get there.
  return Header()
      .AddWithLength("COMT", "", 0xFFFFFFFF)
      .AddWithLength("(c) ", "", 0x80000000)
      .AddWithLength("FILE", "", 0xFFFFFFF0)
      .Comm(1, 96, 44)
      .Add("AUTH", "Au");
}

TEST(RewriteHeader, RecomputesTheHeaderSizeForEachChoice) {
  // A named choice takes the first chunk with that ID in the new header, and 0 if there is none.
  // The default first finds which chunk the source's size designated, then looks for that ID in
  // the new header; a size that falls on no chunk's start, such as 3 inside COMM, takes DATA
  // instead. The value 0 has two readings: no such chunk, or the first chunk, which starts where
  // the count begins.
  const std::vector<LayoutCase> cases = {
      {"COMM", PointerSource(), LongerTitle(kPtrComm), PointerResult().HeaderPointsAt(0)},
      {"NAME", PointerSource(), LongerTitle(kPtrName), PointerResult().HeaderPointsAt(1)},
      {"AUTH", PointerSource(), LongerTitle(kPtrAuth), PointerResult().HeaderPointsAt(2)},
      {"(c) absent gives 0", PointerSource(), LongerTitle(kPtrCopyright), PointerResult().HeaderSize(0)},
      {"COMT", PointerSource(), LongerTitle(kPtrComment), PointerResult().HeaderPointsAt(3)},
      {"DATA whatever the source held", PointerSource().HeaderPointsAt(2), LongerTitle(kPtrData),
       PointerResult().HeaderPointsAt(5)},
      {"default follows DATA", PointerSource(), LongerTitle(kPtrDefault), PointerResult().HeaderPointsAt(5)},
      {"default follows a moved chunk", PointerSource().HeaderPointsAt(3), LongerTitle(kPtrDefault),
       PointerResult().HeaderPointsAt(3)},
      {"default follows the first chunk", PointerSource().HeaderSize(0), LongerTitle(kPtrDefault),
       PointerResult().HeaderSize(0)},
      {"default on a dropped FILE gives 0", PointerSource().HeaderPointsAt(4),
       LongerTitle(kPtrDefault).FileName("", false),
       Header()
           .Comm(1, 96, 44)
           .Add("NAME", "A longer title")
           .Add("AUTH", "Au")
           .Add("COMT", "c")
           .HeaderSize(0)},
      {"default on the second of two takes the first",
       Header().Comm(1, 96, 44).Add("NAME", "x").Add("NAME", "y").HeaderPointsAt(2), Edits(),
       Header().Comm(1, 96, 44).Add("NAME", "x").Add("NAME", "y").HeaderPointsAt(1)},
      {"default with a size inside a chunk takes DATA", PointerSource().HeaderSize(3),
       LongerTitle(kPtrDefault), PointerResult()},
      {"default with a size past the header takes DATA", PointerSource().HeaderSize(0x7FFFFFF0),
       LongerTitle(kPtrDefault), PointerResult()},
      {"default with a negative size takes DATA", PointerSource().HeaderSize(0xFFFFFFFC),
       LongerTitle(kPtrDefault), PointerResult()},
      {"an index outside the selector acts as default", PointerSource().HeaderPointsAt(2),
       LongerTitle(static_cast<HeaderPtrChoice>(-1)), PointerResult().HeaderPointsAt(2)},
      {"an inserted target counts", Header().Comm(1, 96, 44), Edits().Comment("c").Pointer(kPtrComment),
       Header().Comm(1, 96, 44).Add("COMT", "c").HeaderPointsAt(1)},
      // The search skips DATA by its length when the target is absent; these lengths must not
      // send it back over the header.
      {"absent target behind a DATA length with the top bit set", Header(0xFFFFFFF8).Comm(1, 96, 44),
       Edits().Pointer(kPtrName), Header(0xFFFFFFF8).Comm(1, 96, 44).HeaderSize(0)},
      {"absent target behind DATA length 0x80000000", Header(0x80000000).Comm(1, 96, 44),
       Edits().Pointer(kPtrAuth), Header(0x80000000).Comm(1, 96, 44).HeaderSize(0)},
      // A text with the top bit set holds no payload for the search either, as for the inspection.
      {"a target behind a kept text with the top bit set", TopBitTexts(), Edits().Pointer(kPtrComm),
       TopBitTexts().HeaderPointsAt(3)},
      {"default behind a kept text with the top bit set", TopBitTexts().HeaderPointsAt(4), Edits(),
       TopBitTexts().HeaderPointsAt(4)},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Rewrite(test.source.Build(), test.edits.value).bytes, test.expected.Build());
  }
}

TEST(RewriteHeader, LeavesAWellFormedFileAsItWasWhenNothingChanges) {
  // These sources have a header size that designates the first chunk of its ID, as it must for
  // this test: any other size would be set anew even without an edit. They cover a file with no
  // stream, an unknown chunk longer than one 10000-byte block, and a tag that stands twice.
  const std::vector<std::string> sources = {
      testing::SampleVqf(),
      testing::SampleVqf("", 0),
      Header().Comm(1, 96, 44).Add("XTRA", PatternBytes(12345)).Add("NAME", "a").Add("NAME", "b").Build(),
      VqfBuilder().Data("").Build(),
  };
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Rewrite(sources[i], TagEdits{}).bytes, sources[i]);
  }
}

TEST(RewriteHeader, ChangingTagsToTheirOwnTextsChangesNoByte) {
  const std::string source = testing::SampleVqf("Title", 25000);
  // Unlike the test above, this one sends the tags through replacement, so a changed length, line
  // break or place would show although the texts are equal. The plain auto copies the edits out of
  // the temporary they were chained on.
  const auto edits = Edits()
                         .Title("Title")
                         .Author("Author")
                         .Copyright("Copyright")
                         .Comment("Line one\r\nLine two")
                         .FileName("song.vqf", true)
                         .Pointer(kPtrData);
  EXPECT_EQ(Rewrite(source, edits.value).bytes, source);
}

TEST(RewriteHeader, CopiesChunksLargerThanTheBufferInPieces) {
  // The sizes lie on and around the 10000-byte block: 25001 is two blocks and a rest, 10001 one
  // byte over, 10000 and 30000 whole blocks.
  const auto build = [](const std::string& title) {
    return VqfBuilder()
        .Comm(1, 96, 44)
        .Add("XTRA", PatternBytes(25001, 3))
        .Add("NAME", title)
        .Add("COMT", PatternBytes(10000, 4))
        .Data(PatternBytes(30000, 5), 30000)
        .Build();
  };
  // The two directions take different paths: first a long old title has to be skipped in the
  // source, then a long new one has to be written.
  EXPECT_EQ(Rewrite(build(PatternBytes(10001, 6)), Edits().Title("short").value).bytes, build("short"));
  EXPECT_EQ(Rewrite(build("short"), Edits().Title(PatternBytes(10001, 6)).value).bytes,
            build(PatternBytes(10001, 6)));
}

TEST(RewriteHeader, GivesTheSameBytesWhenReadsComeShort) {
  const std::string source = VqfBuilder()
                                 .Comm(1, 96, 44)
                                 .Add("XTRA", PatternBytes(20011))
                                 .Add("NAME", "t")
                                 .Data(PatternBytes(54321, 9), 54321)
                                 .Build();
  const auto edits = Edits().Title("a new title").Author("someone").value;
  const std::string whole = Rewrite(source, edits).bytes;
  // Reads of 1 and 3 bytes split the 4-byte IDs and lengths, 4999 breaks up a block, and 10001 is
  // more than a block asks for.
  for (const std::size_t maxChunk : {1, 3, 4999, 10001}) {
    SCOPED_TRACE(maxChunk);
    EXPECT_EQ(Rewrite(source, edits, maxChunk).bytes, whole);
  }
}

// The source is raw bytes here, not a builder, because some cases are files cut at places where a
// builder does not end one.
struct FailureCase {
  const char* name;
  std::string source;
  Edits edits;
};

TEST(RewriteHeader, FailsOnSourcesThatEndTooSoon) {
  // Twelve bytes stop just before the header size field, so even the preamble cannot be read
  // whole.
  const std::string twelve = VqfBuilder().Build().substr(0, 12);
  const std::vector<FailureCase> cases = {
      {"a 5-byte source", twelve.substr(0, 5), Edits()},
      {"a 12-byte source", twelve, Edits()},
      {"a walk that never meets DATA", VqfBuilder().Comm(1, 96, 44).Add("NAME", "t").Build(), Edits()},
      {"a file ending right after the ID DATA", VqfBuilder().Comm(1, 96, 44).Build() + "DATA", Edits()},
      {"a replaced chunk whose length runs past the end",
       VqfBuilder().AddWithLength("NAME", "t", 0x7FFFFFF0).Data("stream").Build(), Edits().Title("new")},
  };
  // All five give the same message. The last length, 0x7FFFFFF0, has its top bit clear, so it is
  // taken as a real payload and skipping it runs past the end; with the top bit set it would have
  // counted as no payload.
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(RewriteFailure(test.source, test.edits.value).message, messages::kReadBeyondEnd);
  }
}

// Whatever the header holds, a rewritten file reads cleanly and shows the chunk its new
// header size was set to designate.
TEST(RewriteHeader, WritesAFileWhoseInspectionShowsTheChosenPointer) {
  const std::vector<std::pair<HeaderPtrChoice, const char*>> choices = {
      {kPtrDefault, "AUTH"},   {kPtrComm, "COMM"},    {kPtrName, "NAME"}, {kPtrAuth, "AUTH"},
      {kPtrCopyright, "(c) "}, {kPtrComment, "COMT"}, {kPtrData, "DATA"}};
  // The source designates chunk 4, AUTH, which is why the default choice is expected to show AUTH.
  // NAME is added with a top-bit length too, so that each choice has a chunk to find.
  const std::string source = TopBitTexts().AddWithLength("NAME", "", 0x80000000).HeaderPointsAt(4).Build();
  for (const auto& [choice, shown] : choices) {
    SCOPED_TRACE(shown);
    // With the comment changed, COMT grows by one byte at the very front and moves what follows
    // it, so the chosen chunk must be found at its new place. Left unchanged, its top-bit length
    // makes it read as empty.
    for (const bool changeComment : {false, true}) {
      Edits edits = Edits().Pointer(choice);
      if (changeComment) edits.Comment("c");
      MemoryFile written(Rewrite(source, edits.value).bytes);
      HeaderSummary summary;
      EXPECT_NO_THROW(InspectHeader(written, summary));
      EXPECT_EQ(summary.HeaderPtr, shown);
      EXPECT_EQ(summary.Comment, changeComment ? "c" : "");
      EXPECT_EQ(summary.Author, "Au");
    }
  }
}

TEST(RewriteHeader, RefusesAHostileKeptLengthBeforeCopyingAnything) {
  // XTRA is no text tag, so a top-bit length is not taken as an empty payload here. It counts as a
  // large unsigned size, and each of the three runs past the end of a source of some 20000 bytes.
  for (const std::uint32_t length : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    const auto source = VqfBuilder()
                            .Comm(1, 96, 44)
                            .AddWithLength("XTRA", PatternBytes(20000), length)
                            .Data("stream")
                            .Build();
    const Failure failure = RewriteFailure(source, TagEdits{});
    EXPECT_EQ(failure.message, messages::kReadBeyondEnd);
    // Preamble, placeholder, COMM, then the hostile head and nothing of its payload.
    EXPECT_EQ(failure.written,
              VqfBuilder().Comm(1, 96, 44).HeaderSize(0).Build() + "XTRA" + testing::BigEndian32(length));
  }
}

// The stream is copied in blocks of 10000 bytes; before each one the copy reports how far
// the temporary file has come, as a percentage of the source's size. The header here ends at
// byte 44.
TEST(RewriteHeader, ReportsProgressBeforeEachBlock) {
  // For 25000 stream bytes the source is 25044 long, and the blocks start at 44, 10044 and 20044,
  // which gives 0, 40 and 80 percent, rounded down. One stream byte gives 44 of 45, or 97. With no
  // stream there is no block and so no report.
  const struct {
    std::size_t streamBytes;
    std::vector<int> reports;
  } cases[] = {
      {0, {}}, {1, {97}}, {10000, {0}}, {10001, {0, 99}}, {25000, {0, 40, 80}}, {40000, {0, 25, 50, 75}},
  };
  for (const auto& [streamBytes, reports] : cases) {
    SCOPED_TRACE(streamBytes);
    const std::string source = VqfBuilder().Comm(1, 96, 44).Data(PatternBytes(streamBytes)).Build();
    EXPECT_EQ(Rewrite(source, TagEdits{}).reports, reports);
  }
}

TEST(RewriteHeader, PassesProgressAbove100OnUncapped) {
  const std::string source = VqfBuilder().Comm(1, 96, 44).Data(PatternBytes(20)).Build();
  // 3052 * 100 / 64 is 4768.75, cut to 4768. The 20 stream bytes make one block, hence a single
  // report.
  const std::string title(3000, 't');
  // The new header ends at byte 3052 of a source of 64 bytes.
  EXPECT_EQ(Rewrite(source, Edits().Title(title).value).reports, std::vector<int>{4768});
}

TEST(RewriteHeader, AcceptsAnEmptyProgressSink) {
  const std::string source = testing::SampleVqf();
  MemoryFile in(source);
  MemoryFile out;
  // An empty sink means that no reports are wanted; the copy must still come out whole.
  RewriteHeader(in, out, TagEdits{}, ProgressSink{});
  EXPECT_EQ(out.Bytes(), source);
}

// Between real files the stream moves in stretches inside the kernel; the reports must
// still be one per 10000-byte block, with the values the copy between memory files gives
// (checked above block by block).
TEST(RewriteHeader, ReportsEveryBlockBetweenRealFiles) {
  testing::TempDir dir;
  PosixFileSystem files;
  // The sizes take in no block, one short of full, one exactly full, and streams of many blocks
  // with and without a rest: 1000000 bytes give 100 reports, and one byte more gives 101.
  for (const std::size_t streamBytes : {0, 9999, 10000, 1000000, 1000001, 2345678}) {
    SCOPED_TRACE(streamBytes);
    const std::string original = VqfBuilder().Comm(1, 96, 44).Data(PatternBytes(streamBytes)).Build();
    const std::string path = dir.Write("song.vqf", original);
    std::vector<int> reports;
    auto source = files.OpenReadWrite(path);
    auto temp = testing::CreateEmpty(files, dir.File("~temporary.vqf"));
    RewriteHeader(*source, *temp, TagEdits{}, [&](int percent) { reports.push_back(percent); });
    temp->Close();
    // The copy between memory files serves as the measure, so the two ways of copying must agree
    // on the number of reports as well as their values.
    EXPECT_EQ(reports, Rewrite(original, TagEdits{}).reports);
    EXPECT_EQ(testing::ReadWholeFile(dir.File("~temporary.vqf")), original);
  }
}

TEST(RewriteHeader, RewritesRealFiles) {
  testing::TempDir dir;
  PosixFileSystem files;
  const std::string original = testing::SampleVqf("Old", 123456);
  const std::string path = dir.Write("song.vqf", original);
  {
    auto source = files.OpenReadWrite(path);
    auto temp = testing::CreateEmpty(files, dir.File("~temporary.vqf"));
    // Three edits at once: the title moves AUTH, FILE goes, and the header size has to name AUTH
    // at its new place, chunk 2 behind COMM and NAME.
    RewriteHeader(*source, *temp, Edits().Title("New title").FileName("", false).Pointer(kPtrAuth).value,
                  [](int) {});
    source->Close();
    temp->Close();
  }
  const std::string expected = VqfBuilder()
                                   .Comm(1, 96, 44)
                                   .Add("NAME", "New title")
                                   .Add("AUTH", "Author")
                                   .Add("(c) ", "Copyright")
                                   .Add("COMT", "Line one\r\nLine two")
                                   .HeaderPointsAt(2)
                                   .Data(PatternBytes(123456), 123456)
                                   .Build();
  EXPECT_EQ(testing::ReadWholeFile(dir.File("~temporary.vqf")), expected);
  // The source was opened for writing as well, so this shows that the rewrite put nothing into it.
  EXPECT_EQ(testing::ReadWholeFile(path), original);
}

// A file whose size says more than its reads give, as through a file system whose reads end
// early, or a file cut while it is copied.
class EndsEarly final : public File {
 public:
  EndsEarly(const std::string& bytes, std::int64_t claimed) : file_(bytes), claimed_(claimed) {}
  void Seek(std::int64_t position) override { file_.Seek(position); }
  std::int64_t Position() override { return file_.Position(); }
  // The one answer that is not the memory file's own. Reads still end where the bytes end, so the
  // size and the reads disagree.
  std::int64_t Size() override { return claimed_; }
  void WriteExact(const void* buffer, std::size_t count) override { file_.WriteExact(buffer, count); }
  std::size_t ReadSome(void* buffer, std::size_t count) override { return file_.ReadSome(buffer, count); }
  void Close() override { file_.Close(); }

 private:
  MemoryFile file_;
  std::int64_t claimed_;
};

TEST(RewriteHeader, NeverTakesAStreamThatEndsEarlyForAWholeOne) {
  const std::string source = VqfBuilder().Comm(1, 96, 44).Data(PatternBytes(25000)).Build();
  // One byte more than there is, the smallest gap. The header and the stream's blocks read as
  // usual, and the lack shows only when the copy falls short of the claimed size.
  EndsEarly in(source, static_cast<std::int64_t>(source.size()) + 1);
  MemoryFile out;
  try {
    RewriteHeader(in, out, TagEdits{}, {});
    ADD_FAILURE() << "a copy one byte short passed for a whole one";
  } catch (const IoError& error) {
    // The message differs from the one for a header that ends too soon: here the header was read
    // whole and it was the stream that fell short of the file's size.
    EXPECT_STREQ(error.what(), messages::kChangedWhileWritten);
  }
}

TEST(RewriteHeader, KnowsWhatALengthFieldCanHold) {
  // The limit is 0x7FFFFFFF since a text length with the top bit set reads back as no payload. The
  // last count needs 64 bits: cut to 32 it would be 0 and seem to fit.
  const struct {
    std::uint64_t count;
    bool fits;
  } cases[] = {{0, true}, {0x7FFFFFFF, true}, {0x80000000, false}, {0xFFFFFFFF, false}, {0x100000000, false}};
  for (const auto& [count, fits] : cases) EXPECT_EQ(FitsLengthField(count), fits) << count;
}

// A kept chunk of 2.25 GiB, a hole in a sparse file, puts "DATA", where the header size
// points as a 32-bit count would, beyond what a header size can tell: the dry run's rewrite
// into memory and the write refuse it alike, before anything is written.
TEST(RewriteHeader, RefusesANewHeaderItsHeaderSizeCannotTell) {
  testing::TempDir dir;
  const std::uint32_t kept = 0x90000000;
  const VqfBuilder chunks = VqfBuilder().Comm(1, 96, 44).AddWithLength("XTRA", "", kept);
  // The chunks built so far are 44 bytes: preamble 16, COMM 20, XTRA's head 8. The sum is done in
  // 64 bits and puts DATA at 44 + 0x90000000; counted from byte 16 that is 0x9000001C, above
  // 0x7FFFFFFF.
  const std::int64_t dataAt = static_cast<std::int64_t>(chunks.Build().size()) + kept;
  const std::string head = VqfBuilder(chunks).HeaderSize(static_cast<std::uint32_t>(dataAt - 16)).Build();
  const std::string tail = "DATA" + testing::BigEndian32(8) + PatternBytes(8);
  const std::string path = dir.File("a.vqf");
  // Only the head and the 16-byte tail are written; the payload between them stays a hole, so the
  // file has its full length without taking up 2.25 GiB.
  testing::WriteSparseFile(path, head, dataAt + static_cast<std::int64_t>(tail.size()), {{dataAt, tail}});
  TagEdits edits;
  // NAME is missing, so it would be added behind XTRA and push DATA 11 bytes further, which leaves
  // the header size just as far out of range.
  edits.Title = {true, "New", false};
  PosixFileSystem files;

  const auto source = files.OpenReadOnly(path);
  HeaderSummary after;
  try {
    WouldChange(*source, edits, &after);
    ADD_FAILURE() << "the dry run's rewrite went through";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), messages::kHeaderTooLong);
  }
  std::vector<std::string> failures;
  BatchCallbacks callbacks;
  callbacks.FileFailed = [&](const std::string& name, const std::string& reason, FileAfterFailure) {
    failures.push_back(FailureMessage(name, reason));
  };
  BatchOptions options;
  options.Directory = dir.Path();
  // The batch gets the same edits for the same file as the dry run, so its refusal has to carry
  // the same message.
  EXPECT_EQ(WriteBatch(EntriesWith({"a.vqf"}, edits), callbacks, options), 1);

  EXPECT_EQ(failures, std::vector<std::string>{std::string("Error in a.vqf - ") + messages::kHeaderTooLong});
  // The header still has its old bytes, and the folder below lists no temporary file. Only the
  // head is compared, which spares reading the hole.
  EXPECT_EQ(testing::ReadHead(path, head.size()), head);
  EXPECT_EQ(testing::Names(dir.Path()), std::vector<std::string>{"a.vqf"});
}

}  // namespace
}  // namespace belvane
