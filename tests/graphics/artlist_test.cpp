// SPDX-License-Identifier: GPL-3.0-or-later
// Art lists: key-file parsing, loading, re-centring and trimming, the
// fatal messages, and damaged files.
#include "graphics/artlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "diag/abort.h"
#include "support/graphics.h"
#include "platform/dos.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A shape file under construction: header, then records at known offsets.
struct Gso {
  // The file's bytes in order; the offsets that shape() returns index into this buffer and are
  // written into key files.
  Bytes bytes;
  // Writes the header length as a word, then that many header bytes, all zero except byte 6, which
  // is 1 when the records carry hotspots.
  explicit Gso(bool hotspot, uint16_t header_len = 8) {
    word(header_len);
    for (int i = 0; i < header_len; i++) bytes.push_back(i == 6 && hotspot ? 1 : 0);
  }
  // Little-endian, low byte first, cut to 16 bits, so -5 is stored as FB FF.
  void word(int v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  // Appends a record and returns its offset.
  size_t shape(bool hotspot, int w, int h, uint8_t colour, int hx = 77, int hy = 77) {
    // The offset is taken before anything is written, so it points at the record's first word.
    size_t at = bytes.size();
    // Hotspot records begin with the hotspot pair; the default 77 is a value that re-centring has
    // to replace.
    if (hotspot) {
      word(hx);
      word(hy);
    }
    word(w);
    word(h);
    // Writes w*h pixel bytes, so a zero or negative size writes none.
    for (int i = 0; i < w * h; i++) bytes.push_back(colour);
    return at;
  }
};

// Fixture that writes key-file and shape-file pairs into the test's folder and owns one artlist
// for the test body.
class Artlists : public GfxTest {
 protected:
  // Writes NAME.gsk and NAME.gso in the test's folder; returns the base.
  std::string pair(const std::string& key, const Bytes& gso, const char* name = "art") {
    std::string base = dir() + "/" + name;
    write_bytes(base + ".gsk", Bytes(key.begin(), key.end()));
    write_bytes(base + ".gso", gso);
    return base;
  }
  // Zeroed so that artlist_load sees it as not yet loaded.
  artlist list = {};
};

TEST_F(Artlists, LoadsNumberedShapesWithGaps) {
  Gso gso(true);
  size_t a = gso.shape(true, 10, 7, 3);
  size_t b = gso.shape(true, 2, 2, 4);
  size_t c = gso.shape(true, 1, 1, 5);
  // The description before Ctrl-Z is skipped, "@" and all.
  std::string key = "Our art, shape @3:" + std::to_string(a) + " is not one\x1A\r\n";
  // Lines end in CR LF; text around an @n:offset pair is ignored, and a line without @ defines
  // nothing.
  key += "bar @1:" + std::to_string(a) + "\r\n";
  key += "comment line without the sign\r\n";
  key += "@5:" + std::to_string(b) + " checker\r\n";
  // Leading spaces and text before the @ are allowed.
  key += "  dot   @9:" + std::to_string(c) + "\r\n";
  std::string base = pair(key, gso.bytes);

  loadat(base.c_str());
  // The count is the highest number plus one: 9 + 1 = 10.
  EXPECT_EQ(loadat_count(), 10);
  int16_t n = 0;
  std::vector<int16_t> seen;
  // findfirst and findnext return 0 while a defined number remains, giving 1, 5 and 9 in ascending
  // order.
  for (int16_t r = loadat_findfirst(&n); r == 0; r = loadat_findnext(&n)) seen.push_back(n);
  EXPECT_EQ(seen, (std::vector<int16_t>{1, 5, 9}));
  // At the end n is set to -1, and any further findnext returns 1.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(loadat_findnext(&n), 1);
  EXPECT_EQ(loadat_defined(5), 1);
  EXPECT_EQ(loadat_defined(4), 0);
  // Numbers outside 0..count-1 are never defined.
  EXPECT_EQ(loadat_defined(-1), 0);
  EXPECT_EQ(loadat_defined(10), 0);
  void* raw = nullptr;
  loadat_loadnum(1, &raw);
  Shape* s = static_cast<Shape*>(raw);
  EXPECT_EQ(s->hot_x, 77);  // loadat keeps the record as stored
  EXPECT_EQ(s->body.width, 10);
  // Closing forgets the key file, so the count drops to 0.
  loadat_close();
  EXPECT_EQ(loadat_count(), 0);

  // Trimming is off, so shapes keep their stored size.
  artlist_autotrim(0);
  artlist_load((base + ".gsk").c_str(), &list);  // the extension is cut off
  EXPECT_EQ(list.loaded, 1);
  EXPECT_EQ(list.hotspot, 1);
  EXPECT_EQ(list.maxshapes, 10);
  // Numbers missing from the key file leave null slots, slot 0 and number 3 included.
  for (int i : {0, 2, 3, 4, 6, 7, 8}) EXPECT_EQ(list.shapes[i], nullptr) << i;
  Shape* bar = artlist_shape(&list, 1);
  // Re-centred on the middle of the 10x7 body: 10/2 = 5 and 7/2 = 3.
  EXPECT_EQ(bar->hot_x, 5);  // re-centred
  EXPECT_EQ(bar->hot_y, 3);
  // Pixel 69 is the last of 70, so the whole body was read.
  EXPECT_EQ(bar->body.pixels[69], 3);
  EXPECT_EQ(artlist_shape(&list, 9)->body.pixels[0], 5);
  EXPECT_EQ(artlist_shape(&list, 3), nullptr);  // slot 0, which is empty
  EXPECT_EQ(artlist_shape(&list, -1), nullptr);
  EXPECT_EQ(artlist_shape(&list, 10), nullptr);
  EXPECT_EQ(artlist_shape(nullptr, 1), nullptr);

  // Freeing returns the list to its unloaded state, and later lookups give null.
  artlist_free(&list);
  EXPECT_EQ(list.loaded, 0);
  EXPECT_EQ(list.shapes, nullptr);
  EXPECT_EQ(artlist_shape(&list, 1), nullptr);
}

TEST_F(Artlists, MissingNumbersFallBackToSlotZeroAndTrimKeepsTheCentre) {
  Gso gso(true);
  // 7x5 with one visible pixel at (5, 1); the centre (3, 2) stays on its pixel.
  size_t at = gso.bytes.size();
  gso.word(0);
  gso.word(0);
  gso.word(7);
  gso.word(5);
  for (int i = 0; i < 35; i++) gso.bytes.push_back(i == 1 * 7 + 5 ? 9 : 0);
  size_t zero = gso.shape(true, 3, 3, 1);
  std::string base = pair("@0:" + std::to_string(zero) + "\n@4:" + std::to_string(at) + "\n", gso.bytes);
  // Trimming is on: the body shrinks to its visible pixels and the hotspot moves with it.
  artlist_autotrim(1);
  artlist_load(base.c_str(), &list);
  Shape* s = artlist_shape(&list, 4);
  EXPECT_EQ(s->body.width, 1);
  EXPECT_EQ(s->body.height, 1);
  // The centre (7/2, 5/2) = (3, 2), measured from the kept pixel at (5, 1), gives (-2, 1).
  EXPECT_EQ(s->hot_x, 3 - 5);
  EXPECT_EQ(s->hot_y, 2 - 1);
  // Number 2 is undefined, so it returns the same shape as slot 0.
  EXPECT_EQ(artlist_shape(&list, 2), artlist_shape(&list, 0));
  EXPECT_EQ(artlist_shape(&list, 0)->body.width, 3);
}

TEST_F(Artlists, KeyFileErrorsEndTheProgramWithTheirClues) {
  Gso gso(true);
  size_t a = gso.shape(true, 1, 1, 1);
  const std::string off = std::to_string(a);
  // Each case holds a key text with the exit status and clue it must end with; the numbers -4 and
  // 40000 are out of range, so that file counts as having no shapes at all.
  struct Case {
    const char* what;
    std::string key;
    int16_t code;
    std::string clue;
  } cases[] = {
      {"no @ line", "just words\r\n", AB_GENERIC, "loadat: opened file without @-numbered shapes"},
      {"only out-of-range numbers", "@-4:" + off + "\n@40000:" + off + "\n", AB_GENERIC,
       "loadat: opened file without @-numbered shapes"},
      {"missing colon", "@1:" + off + "\n@2 " + off + "\n", AB_GENERIC,
       "ill-formed GSK file: missing colon"},
      {"duplicate", "@5:" + off + "\nagain @5:" + off + "\n", AB_GENERIC, "duplicate @-number:  5"},
  };
  for (const Case& c : cases) {
    std::string base = pair(c.key, gso.bytes);
    // Cleared so that a clue left by an earlier case cannot pass for this one.
    clue_text = nullptr;
    Exit e = run_to_exit([&] { loadat(base.c_str()); });
    EXPECT_EQ(e.status, c.code) << c.what;
    EXPECT_EQ(e.clue, c.clue) << c.what;
  }
}

TEST_F(Artlists, MisuseAndMissingFilesEndTheProgram) {
  Gso gso(true);
  size_t a = gso.shape(true, 1, 1, 1);
  std::string base = pair("@2:" + std::to_string(a) + "\n", gso.bytes);
  // A key file with no .gso beside it.
  std::string nogso = dir() + "/lonely";
  write_bytes(nogso + ".gsk", Bytes{'@', '1', ':', '9'});
  struct Case {
    const char* what;
    std::function<void()> run;
    int16_t code;
    std::string clue;
  } cases[] = {
      {"no key file", [&] { loadat((dir() + "/none").c_str()); }, AB_NOFILE, dir() + "/none.gsk"},
      {"no shape file", [&] { loadat(nogso.c_str()); }, AB_NOFILE, nogso + ".gso"},
      {"loadnum before loadat",
       [&] {
         void* p;
         loadat_loadnum(2, &p);
       },
       AB_GENERIC, "loadat_loadnum: open not called first"},
      {"findnext before loadat",
       [&] {
         int16_t n;
         loadat_findnext(&n);
       },
       AB_GENERIC, "loadat_findnext: open not called first"},
      {"undefined number",
       [&] {
         // The key file defines only 2, so asking for 1 is fatal.
         loadat(base.c_str());
         void* p;
         loadat_loadnum(1, &p);
       },
       AB_GENERIC, "loadat_loadnum: undef @-number: 1"},
      {"loaded twice",
       [&] {
         // A second load into an already loaded list is fatal.
         artlist twice = {};
         artlist_load(base.c_str(), &twice);
         artlist_load(base.c_str(), &twice);
       },
       AB_GENERIC, "artlist already loaded"},
  };
  for (const Case& c : cases) {
    // Closing first makes each case start with no key file open, which the loadnum and findnext
    // cases depend on.
    loadat_close();
    clue_text = nullptr;
    Exit e = run_to_exit(c.run);
    EXPECT_EQ(e.status, c.code) << c.what;
    EXPECT_EQ(e.clue, c.clue) << c.what;
  }
}

TEST_F(Artlists, DamagedFilesGiveWrongShapesButStayInsideTheirBuffers) {
  // A header longer than the 32-byte block, whose byte 6 still says "hotspot".
  Gso gso(true, 40);
  size_t ok = gso.shape(true, 2, 2, 6);
  // Width -5 is written with no pixel bytes and loads as an empty shape of width 0.
  size_t neg = gso.shape(true, -5, 3, 0);
  // The last record claims 50x50 pixels but the file ends after 3 of them.
  size_t cut = gso.bytes.size();
  gso.word(0);
  gso.word(0);
  gso.word(50);
  gso.word(50);
  gso.bytes.insert(gso.bytes.end(), {8, 8, 8});
  // Offset 999999 lies past the end of the file, and -7 is not a valid number.
  std::string key = "@1:" + std::to_string(ok) + "\n@2:" + std::to_string(neg) + "\n@3:" +
                    std::to_string(cut) + "\n@4:999999\n@-7:" + std::to_string(ok) + "\n";
  std::string base = pair(key, gso.bytes);
  artlist_autotrim(0);
  artlist_load(base.c_str(), &list);
  EXPECT_EQ(list.maxshapes, 5);  // the negative number is not a shape
  EXPECT_EQ(artlist_shape(&list, 1)->body.pixels[3], 6);
  Shape* empty = artlist_shape(&list, 2);
  EXPECT_EQ(empty->body.width, 0);
  Shape* big = artlist_shape(&list, 3);
  EXPECT_EQ(big->body.width, 50);
  EXPECT_EQ(big->body.pixels[2], 8);
  EXPECT_EQ(big->body.pixels[3], 0);  // missing bytes read as 0
  EXPECT_EQ(big->body.pixels[2499], 0);
  Shape* past_end = artlist_shape(&list, 4);  // an offset past the file's end
  EXPECT_EQ(past_end->body.width, 0);
  EXPECT_EQ(past_end->body.height, 0);

  // A record whose size cannot be had ends the program like any allocation.
  Gso huge(true);
  size_t h = huge.shape(true, 0, 0, 0);
  // Bytes 4..7 of the record, after the two hotspot words, are its width and height words.
  huge.bytes[h + 4] = huge.bytes[h + 6] = 0xFF;
  huge.bytes[h + 5] = huge.bytes[h + 7] = 0x7F;  // 32767 x 32767
  std::string hb = pair("@0:" + std::to_string(h) + "\n", huge.bytes, "huge");
  artlist other = {};
  // Loading goes through loadat_loadnum, whose failed allocation ends the program with the clue
  // below.
  Exit e = run_to_exit([&] { artlist_load(hb.c_str(), &other); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_EQ(e.clue, "loadat_loadnum(): newshape");
}

TEST_F(Artlists, RecordsWithoutHotspotsBecomeShapesAtTheirCorner) {
  // Header byte 6 is 0, so records carry no hotspot words and are read straight from their width
  // and height.
  Gso gso(false);
  size_t a = gso.shape(false, 3, 2, 4);
  std::string base = pair("@0:" + std::to_string(a) + "\n", gso.bytes);
  artlist_load(base.c_str(), &list);
  EXPECT_EQ(list.hotspot, 0);
  Shape* s = artlist_shape(&list, 0);
  // Without the hotspot flag the shape is not re-centred; a 3x2 body would otherwise get (1, 1).
  EXPECT_EQ(s->hot_x, 0);
  EXPECT_EQ(s->hot_y, 0);
  EXPECT_EQ(s->body.width, 3);
  EXPECT_EQ(s->body.height, 2);
  // Pixel 5 is the last of 3*2 = 6.
  EXPECT_EQ(s->body.pixels[5], 4);
}

}  // namespace
