// Our results against the reference library's, byte for byte, on generated images.
// Needs ../shared (the reference scripts) and Debian's python3 with Pillow; skips
// with a message when they are absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "image/image.h"
#include "image/png_options.h"
#include "tests/image/test_images.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using img::Image;
using img::Mode;
using imgtest::RawPng;

// Runs img's resize, "over" compositing, PNG loading and PNG writing on small images and compares
// the outcome exactly with what the reference produces. The tests share one shape: write input
// files into a temporary directory, collect one argument list per job, pass the whole list to
// RunReference, then read the files it left and compare. The comparison has to come after that
// call, since the expected files do not exist before it. ModeName ties the two sides together by
// spelling modes as the reference's im.mode does, and also labels failures and counts inputs per
// mode.
const char* ModeName(Mode m) {
  switch (m) {
    case Mode::L: return "L";
    case Mode::LA: return "LA";
    case Mode::RGB: return "RGB";
    case Mode::RGBA: return "RGBA";
    case Mode::P: return "P";
    case Mode::One: return "1";
    case Mode::I: return "I";
  }
  return "?";
}

// Runs reference jobs in one Python process. A job is the argument list of
// tools/pil_ref.py, or {"convert", IN, OUT}: OUT gets IN converted to RGBA and
// OUT.mode the mode the reference opened IN in.
void RunReference(const fs::path& shared, const fs::path& work,
                  const std::vector<std::vector<std::string>>& jobs) {
  // Both files go into the caller's temporary directory, so concurrent tests with their own
  // directories do not overwrite each other's job list.
  const fs::path list = work / "jobs.txt", script = work / "run_jobs.py";
  {
    // The inner scope closes the stream, which flushes the list to disk before Python opens it.
    std::ofstream out(list);
    for (const auto& job : jobs) {
      // One job per line with tabs between arguments, so an argument may contain spaces but no tab
      // or newline. The script splits on the same tab.
      for (size_t i = 0; i < job.size(); ++i) out << (i ? "\t" : "") << job[i];
      out << "\n";
    }
  }
  // The stream is a temporary that dies at the end of this statement, so the script is complete on
  // disk before it is started below.
  std::ofstream(script) << "import sys\n"
                           "sys.path.insert(0, sys.argv[1])\n"
                           "import pil_ref\n"
                           "from PIL import Image\n"
                           "for line in open(sys.argv[2]):\n"
                           "    a = line.rstrip('\\n').split('\\t')\n"
                           "    if a[0] == 'convert':\n"
                           "        im = Image.open(a[1])\n"
                           "        open(a[2] + '.mode', 'w').write(im.mode)\n"
                           "        im.convert('RGBA').save(a[2])\n"
                           "    else:\n"
                           "        pil_ref.main(a)\n";
  // The script sees the tools directory as argv[1], which makes pil_ref importable, and the job
  // list as argv[2].
  const std::string cmd = testsupport::ReferencePython() + " '" + script.string() + "' '" +
                          (shared / "tools").string() + "' '" + list.string() + "'";
  // An uncaught Python exception in one job ends the process with a nonzero status, and the jobs
  // after it do not run. ASSERT_EQ returns from this helper alone; the calling test carries on to
  // its comparisons.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

std::vector<int32_t> Ints(const img::Picture& p) {
  std::vector<int32_t> v(p.data.size() / 4);
  std::memcpy(v.data(), p.data.data(), v.size() * 4);
  return v;
}

// Generated pictures: the reference's gradient images in several modes, random
// RGBA with chosen alpha patterns, 16-bit and 1-bit grey.
std::vector<fs::path> MakeInputs(const fs::path& shared, const fs::path& dir) {
  // The target directory is not created on this side, so the script has to do it:
  // directory_iterator below throws on a missing path.
  const std::string cmd = testsupport::ReferencePython() + " '" +
                          (shared / "tools" / "gen_images.py").string() + "' '" + dir.string() +
                          "' 3x1 301x200 101x60:1 64x3 1x1 300x800:2 97x61:1:RGB 101x60:3:L "
                          "101x60:2:LA 64x40:3:P >/dev/null";
  // EXPECT rather than ASSERT, because ASSERT macros need a function returning void.
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  // Directory order is unspecified; sorting keeps the order of jobs and failures the same between
  // runs.
  std::sort(files.begin(), files.end());
  struct Rand {
    const char* name;
    int w, h;
    // Alpha values to draw from, where a repeated value is drawn more often: in the seven-entry
    // list below 0 and 255 come up twice as often as 128. An empty list allows all 256.
    std::vector<uint8_t> alphas;
  } rands[] = {{"rand_alpha_any.png", 77, 45, {}},
               {"rand_alpha_edges.png", 40, 90, {0, 0, 1, 128, 254, 255, 255}},
               {"rand_opaque.png", 33, 33, {255}}};
  for (const Rand& r : rands) {
    // The seed is the pixel count, for example 77 * 45 = 3465, so the picture is the same on each
    // run.
    img::SavePng(imgtest::RandomImage(r.w, r.h, r.w * r.h, r.alphas), dir / r.name);
    files.push_back(dir / r.name);
  }
  // One generator feeds both grey pictures in turn, so changing the size of the 16-bit one also
  // changes the bits of the other.
  std::mt19937 rng(7);
  RawPng i16;
  i16.w = 29, i16.h = 17, i16.depth = 16, i16.color_type = 0;
  for (int i = 0; i < i16.w * i16.h; ++i) i16.samples.push_back(static_cast<uint16_t>(rng()));
  RawPng bits;
  // 23 pixels at one bit need three bytes per row with one bit left over, which exercises the
  // padding at the row end.
  bits.w = 23, bits.h = 9, bits.depth = 1, bits.color_type = 0;
  for (int i = 0; i < bits.w * bits.h; ++i) bits.samples.push_back(rng() & 1);
  // These two go through RawPng because an 8-bit RGBA Image cannot express 16-bit or 1-bit grey.
  for (auto [name, png] : {std::pair{"grey16.png", &i16}, {"grey1.png", &bits}}) {
    std::vector<uint8_t> b = png->Encode();
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    files.push_back(dir / name);
  }
  return files;
}

TEST(ImageReference, ResizeMatchesInEveryMode) {
  REQUIRE_SHARED_DIR(shared);
  testsupport::TempDir tmp;
  const fs::path in_dir = tmp.path() / "in";
  const std::vector<fs::path> inputs = MakeInputs(shared, in_dir);
  // Per input, target sizes relative to (w, h): up, down, odd factors, one axis only, 1 px.
  auto targets = [](int w, int h) {
    // std::max keeps a shrunken side from reaching 0. For a 3x1 input the list is 6x3, 1x1, 6x1,
    // 3x2, 1x1, 4x1 and 1x3; a repeated size just runs the same job twice into the same file.
    std::vector<std::pair<int, int>> t = {{w * 2, h * 3},     {std::max(1, w / 2), std::max(1, h / 3)},
                                          {w * 5 / 3 + 1, h},  {w, h * 7 / 4 + 1},
                                          {1, 1},              {w + 1, std::max(1, h - 1)},
                                          {std::max(1, w * 3 / 7), h * 2 + 1}};
    // Drops targets equal to the source size. A 1x1 input loses its two 1x1 entries and keeps
    // five.
    t.erase(std::remove(t.begin(), t.end(), std::pair{w, h}), t.end());
    return t;
  };
  struct Job {
    fs::path in, out;
    int w, h;
  };
  std::vector<Job> jobs;
  std::vector<std::vector<std::string>> args;
  for (const fs::path& in : inputs) {
    img::Picture pic = img::LoadPicture(in);
    for (auto [w, h] : targets(pic.width, pic.height)) {
      // The name is built from the stem and the size, so two inputs must not share a stem or their
      // results would overwrite each other.
      fs::path out = tmp.path() / (in.stem().string() + "_" + std::to_string(w) + "x" +
                                   std::to_string(h) + ".png");
      jobs.push_back({in, out, w, h});
      args.push_back({"resize", in.string(), std::to_string(w), std::to_string(h), out.string()});
    }
  }
  RunReference(shared, tmp.path(), args);
  std::map<std::string, int> checked;
  for (const Job& j : jobs) {
    img::Picture src = img::LoadPicture(j.in);
    img::Picture ours = img::Resize(src, j.w, j.h);
    img::Picture ref = img::LoadPicture(j.out);
    const std::string what = j.in.filename().string() + " (" + ModeName(src.mode) + ") -> " +
                             std::to_string(j.w) + "x" + std::to_string(j.h);
    ASSERT_EQ(ours.width, ref.width) << what;
    ASSERT_EQ(ours.height, ref.height) << what;
    if (src.mode == Mode::I) {
      std::vector<int32_t> o = Ints(ours);
      // Resampling overshoots near edges, and 32-bit results keep that: -7449 becomes 0 and 67449
      // becomes 65535 before the comparison.
      for (int32_t& v : o) v = std::clamp(v, 0, 65535);  // the file holds 16 bits
      EXPECT_EQ(o, Ints(ref)) << what;
    } else if (src.mode == Mode::P || src.mode == Mode::One) {
      // Compared as colours, so the reference's file may use a different mode or palette layout
      // from ours.
      EXPECT_EQ(img::ToRgba(ours), img::ToRgba(ref)) << what;
    } else {
      // Equal bytes mean little if the modes differ, so the mode is checked too. The std::string
      // makes this a comparison of text; two const char* would be compared by address.
      EXPECT_EQ(ModeName(ref.mode), std::string(ModeName(src.mode))) << what;
      EXPECT_TRUE(ours.data == ref.data) << what;
    }
    if (src.mode == Mode::RGBA) {  // the Image overload gives the same bytes
      EXPECT_TRUE(img::Resize(img::ToRgba(src), j.w, j.h).px == ours.data) << what;
    }
    ++checked[ModeName(src.mode)];
  }
  // Without this, a mode that the generator stopped producing would go untested while the test
  // still passed. Looking up an absent mode inserts a count of 0, which fails the check.
  for (const char* m : {"RGBA", "RGB", "L", "LA", "P", "1", "I"}) {
    EXPECT_GT(checked[m], 0) << "no input in mode " << m;
  }
}

TEST(ImageReference, OverMatches) {
  REQUIRE_SHARED_DIR(shared);
  testsupport::TempDir tmp;
  std::vector<std::vector<std::string>> args;
  std::vector<std::pair<Image, Image>> pairs;
  // Alphas at and next to the ends and the middle, where rounding and special cases show; 0 and
  // 255 are listed twice so that they meet more often.
  const std::vector<uint8_t> edges = {0, 0, 1, 2, 127, 128, 254, 255, 255};
  pairs.push_back({imgtest::RandomImage(257, 130, 1), imgtest::RandomImage(257, 130, 2)});
  pairs.push_back({imgtest::RandomImage(64, 300, 3, edges), imgtest::RandomImage(64, 300, 4, edges)});
  // The first image of a pair is the base and the second the layer on top. The job and img::Over
  // must use the same order, as swapping them changes the result.
  for (size_t i = 0; i < pairs.size(); ++i) {
    const fs::path d = tmp.path() / ("dst" + std::to_string(i) + ".png");
    const fs::path s = tmp.path() / ("src" + std::to_string(i) + ".png");
    img::SavePng(pairs[i].first, d);
    img::SavePng(pairs[i].second, s);
    // One layer pasted at (0, 0) over the base is a plain "over" of the two.
    args.push_back({"group", (tmp.path() / ("out" + std::to_string(i) + ".png")).string(),
                    d.string(), s.string(), "0", "0"});
  }
  RunReference(shared, tmp.path(), args);
  for (size_t i = 0; i < pairs.size(); ++i) {
    Image ref = img::LoadRgba(tmp.path() / ("out" + std::to_string(i) + ".png"));
    EXPECT_TRUE(img::Over(pairs[i].first, pairs[i].second) == ref) << "pair " << i;
  }
}

TEST(ImageReference, LoadMatchesEveryColourTypeAndDepth) {
  REQUIRE_SHARED_DIR(shared);
  testsupport::TempDir tmp;
  // The bit depths that PNG allows for each colour type: 15 combinations, times three variants,
  // makes 45 files.
  struct Kind {
    int color_type;
    std::vector<int> depths;
  } kinds[] = {{0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
  std::mt19937 rng(11);
  std::vector<std::vector<std::string>> args;
  std::vector<fs::path> files;
  int n = 0;
  for (const Kind& k : kinds) {
    for (int depth : k.depths) {
      for (int variant = 0; variant < 3; ++variant) {  // plain, tRNS, interlaced + tRNS
        RawPng p;
        // Widths 11, 12 and 13 make many of the low-depth rows end inside a byte, for instance 11
        // one-bit pixels in two bytes.
        p.w = 11 + variant, p.h = 7, p.depth = depth, p.color_type = k.color_type;
        p.interlaced = variant == 2;
        const int max = (1 << depth) - 1;
        for (int i = 0; i < p.w * p.h * p.Channels(); ++i) {
          // Keeps samples in 0..max, as RawPng requires; at depth 2 that is 0 to 3.
          p.samples.push_back(static_cast<uint16_t>(rng() % (max + 1)));
        }
        if (k.color_type == 3) {
          // Depth 1 gets 2 entries, depth 2 gets 4, depths 4 and 8 get 5. At depth 4 the indices 5
          // to 15 therefore have no palette entry.
          int entries = std::min(max + 1, 5);  // indices past the palette occur
          for (int i = 0; i < entries * 3; ++i) p.plte.push_back(static_cast<uint8_t>(rng()));
          if (variant == 1) p.trns = {255, 0, 255};
          if (variant == 2) p.trns = {17, 255};
          // tRNS may not be longer than the palette, so at depth 1 {255, 0, 255} is cut to {255,
          // 0}. Where it is shorter, the remaining entries count as opaque.
          p.trns.resize(std::min<size_t>(p.trns.size(), entries));
        } else if (variant > 0 && (k.color_type == 0 || k.color_type == 2)) {
          // Keys equal to a sample, so some pixels match.
          for (int c = 0; c < p.Channels(); ++c) {
            // Takes the first pixel's channels as the key. tRNS stores a key channel in two bytes,
            // high byte first, at any depth, so a one-bit grey key of 1 is written as 0, 1.
            uint16_t v = p.samples[c];
            p.trns.push_back(static_cast<uint8_t>(v >> 8));
            p.trns.push_back(static_cast<uint8_t>(v));
          }
        }
        const fs::path f = tmp.path() / ("png" + std::to_string(n++) + ".png");
        std::vector<uint8_t> b = p.Encode();
        std::ofstream(f, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        files.push_back(f);
        args.push_back({"convert", f.string(), f.string() + ".ref.png"});
      }
    }
  }
  RunReference(shared, tmp.path(), args);
  for (const fs::path& f : files) {
    const std::string ref_png = f.string() + ".ref.png";
    std::string mode;
    // If the mode file is absent the string stays empty, which matches no result of ModeName, so
    // the check below fails.
    std::ifstream(ref_png + ".mode") >> mode;
    img::Picture pic = img::LoadPicture(f);
    EXPECT_EQ(ModeName(pic.mode), mode) << f;
    EXPECT_TRUE(img::ToRgba(pic) == img::LoadRgba(ref_png)) << f << " (" << mode << ")";
  }
}

TEST(ImageReference, OpensOurTwoPartPngs) {
  // PNGs whose rows were deflated in two joined parts, from tiny to several blocks.
  REQUIRE_SHARED_DIR(shared);
  testsupport::TempDir tmp;
  std::vector<std::pair<fs::path, Image>> saved;
  std::vector<std::vector<std::string>> args;
  for (auto [w, h] : {std::pair{1, 2}, {3, 5}, {40, 31}, {257, 190}}) {
    Image im = imgtest::RandomImage(w, h, w + h * 5, {0, 128, 255});
    if (h > 100) {  // smooth lower rows: Huffman blocks after stored ones
      // Starts a third of the way into the bytes, here at 65106 of 195320, and holds a value for
      // 97 bytes at a time. Alpha is overwritten along with the colours.
      for (size_t i = im.px.size() / 3; i < im.px.size(); ++i)
        im.px[i] = static_cast<uint8_t>(i / 97);
    }
    const fs::path f = tmp.path() / ("two_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    const img::Bytes b = img::EncodePng(im, 6, 2, 0);
    std::ofstream(f, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    args.push_back({"convert", f.string(), f.string() + ".ref.png"});
    // im is moved from here, so it has to be encoded first.
    saved.emplace_back(f, std::move(im));
  }
  RunReference(shared, tmp.path(), args);
  for (const auto& [f, im] : saved) {
    // The expected side is the picture as generated, not a reload of our file, so an encoding
    // error shows up as a difference.
    EXPECT_TRUE(img::LoadRgba(f.string() + ".ref.png") == im) << f;
  }
}

}  // namespace
