/*
 * Exports paintings in three stages: PlanExport turns the inputs into a list of items, RunExport
 * hands the items to worker threads, and ExportPainting makes and writes the pictures of one. The
 * record of earlier exports is loaded before the workers start, read and updated by them under its
 * lock, and written back once they have all ended. A fault in one painting becomes that item's
 * result and does not stop the others. Decoding comes before the first file is written, so bad
 * data met there, or a cancel, leaves the painting's output as it was.
 */
#include "batch/export.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>

#include "base/atomic_replace.h"
#include "base/data_error.h"
#include "base/file_io.h"
#include "base/parallel_for.h"
#include "base/path_text.h"
#include "base/scratch_folder.h"
#include "base/text.h"
#include "face/core/face_bundle.h"
#include "image/image.h"
#include "unity/archive.h"
#include "unity/error.h"

namespace batch {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr size_t kMaxDisplayName = 100;
// Both limits are compared with the file's size before the file is read into memory.
constexpr uint64_t kMaxNamesFile = uint64_t{16} << 20;
constexpr uint64_t kMaxRecordFile = uint64_t{64} << 20;

fs::path P(const std::string& utf8) { return base::PathFromUtf8(utf8); }
std::string U(const fs::path& p) { return base::PathToUtf8(p); }

// Links are followed. A path that cannot be examined counts as no file instead of throwing, and
// IsFolder does the same for folders.
bool IsRegularFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// A UnityFS file: its first bytes are the signature.
bool IsUnityFs(const fs::path& p) {
  if (!IsRegularFile(p)) return false;
  try {
    return unity::IsArchive(base::ReadFileRange(p, 0, 8));
  } catch (const base::IoError&) {
    // A file that cannot be read counts as no bundle: Collect passes over it silently, while
    // PlanExport reports it when it was named as an input itself.
    return false;
  }
}

// Only Collect applies this test. A file given directly as an input is planned whatever its name,
// and ExportPainting finds out whether it is a painting.
bool IsPaintingFileName(const fs::path& p) {
  return U(p.filename()).find("_tex") == std::string::npos;
}

// Compared in lower case, so "PaintingFace" is left out of the walk too. Collect tests the
// sub-folders it meets, not the folder it starts from.
bool IsFaceFolder(const fs::path& p) {
  return base::AsciiLower(U(p.filename())) == "paintingface";
}

// The painting bundles in `folder` and below it, in name order, each with the folder
// (relative to `root`) its pictures go to.
void Collect(const fs::path& folder, const fs::path& root, std::vector<fs::path>& found,
             size_t depth) {
  if (depth > 32) return;  // a folder tree deeper than any game's
  std::vector<fs::path> files, folders;
  std::error_code ec;
  // The error_code forms do not throw: a folder that cannot be opened gives nothing, and an error
  // on the way ends the listing with the entries read so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    // Links are sorted out first because is_directory below follows them and would take a link to
    // a folder for a folder.
    if (it->is_symlink(kind)) {
      // A link to a file is followed; a link to a folder is not walked (it may lead
      // back up the tree).
      if (IsRegularFile(it->path())) files.push_back(it->path());
      continue;
    }
    if (it->is_directory(kind)) {
      if (!IsFaceFolder(it->path())) folders.push_back(it->path());
    } else if (it->is_regular_file(kind)) {
      files.push_back(it->path());
    }
  }
  // A directory listing has no set order; sorting makes the plan the same on each run. The files
  // of a folder come before those of its sub-folders: "b" before "a/c".
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const fs::path& f : files) {
    if (IsPaintingFileName(f) && IsUnityFs(f)) found.push_back(f);
  }
  for (const fs::path& f : folders) Collect(f, root, found, depth + 1);
}

// A display name as a part of a file name.
std::string CleanDisplayName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7f || std::strchr("<>:\"/\\|?*", c) != nullptr) continue;
    out.push_back(static_cast<char>(c));
  }
  if (out.size() > kMaxDisplayName) {
    // If the byte after the cut continues a UTF-8 character, the cut moves back to that
    // character's first byte. A two-byte character at bytes 99 and 100 is dropped whole, leaving
    // 99 bytes.
    size_t cut = kMaxDisplayName;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  // The ends are trimmed after the cut, since the cut itself may leave a blank or a dot at the
  // end. A name of only blanks and dots gives "", which DisplayStem answers with the bundle's
  // name.
  const size_t first = out.find_first_not_of(" .");
  if (first == std::string::npos) return "";
  const size_t last = out.find_last_not_of(" .");
  return out.substr(first, last - first + 1);
}

// The face bundle of the painting bundle `bundle`: beside its folder in
// "paintingface", or in `faces_folder`.
std::string FaceBundleFor(const fs::path& bundle, const std::string& faces_folder) {
  const fs::path name = bundle.filename();
  std::vector<fs::path> candidates;
  if (!faces_folder.empty()) {
    candidates.push_back(P(faces_folder) / name);
  } else {
    // Made absolute first, because a bare file name has no parent folder to go up from.
    // "/g/painting/a" looks for "/g/paintingface/a"; the second spelling matters where file names
    // are case-sensitive.
    const fs::path folder = fs::absolute(bundle).parent_path();
    candidates.push_back(folder.parent_path() / "paintingface" / name);
    candidates.push_back(folder.parent_path() / "PaintingFace" / name);
  }
  for (const fs::path& c : candidates) {
    if (IsUnityFs(c)) return U(c);
  }
  return "";
}

// ---- The record of what earlier exports wrote ------------------------------------

// A file's time of change, in the file system's own ticks; nothing when it is gone.
std::optional<fs::file_time_type> Modified(const std::string& path) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(P(path), ec);
  if (ec) return std::nullopt;
  return t;
}

// One instance is shared by all workers of a run. The constructor fills it before any worker sees
// it and so takes no lock; after that mutex_ guards entries_ and changed_.
class ExportRecord {
 public:
  explicit ExportRecord(const std::string& output) : path_(P(output) / kExportRecord) {
    std::error_code ec;
    // Without a usable file the record stays empty and every painting is exported again. A size
    // that cannot be read comes back as the largest number, so it is refused here as well.
    if (!IsRegularFile(path_) || fs::file_size(path_, ec) > kMaxRecordFile) return;
    try {
      const base::LargeBuffer bytes = base::ReadFile(path_);
      const Json j = Json::parse(bytes.data(), bytes.data() + bytes.size(), nullptr, false);
      if (!j.is_object() || !j.contains("paintings") || !j["paintings"].is_object()) return;
      for (const auto& [bundle, entry] : j["paintings"].items()) {
        if (!entry.is_object()) continue;
        Entry e;
        // value() throws when the key is there but holds no text; the handler below then drops the
        // entries already read too, not just this one.
        e.face_bundle = entry.value("face_bundle", "");
        e.stem = entry.value("stem", "");
        for (const char* key : {"inputs", "outputs"}) {
          if (!entry.contains(key) || !entry[key].is_array()) continue;
          for (const Json& f : entry[key]) {
            if (f.is_string()) (key[0] == 'i' ? e.inputs : e.outputs).push_back(f.get<std::string>());
          }
        }
        entries_[bundle] = std::move(e);
      }
    } catch (const std::exception&) {
      entries_.clear();  // a record that cannot be read only costs the time to redo
    }
  }

  // Whether `item` was exported into its place and nothing it comes from changed
  // since: every picture there, each newer than every input.
  bool UpToDate(const ExportItem& item) const {
    Entry e;
    {
      // The files are looked at outside the lock: the workers do not wait on each
      // other's disk.
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = entries_.find(Key(item));
      if (it == entries_.end()) return false;
      e = it->second;
    }
    // The same bundle with another face bundle or another display name has to be redone, even if
    // no file changed. An entry with an empty list proves nothing; refusing it also ensures that
    // both times below are set.
    if (e.face_bundle != item.face_bundle || e.stem != item.stem || e.outputs.empty() ||
        e.inputs.empty()) {
      return false;
    }
    std::optional<fs::file_time_type> newest_input, oldest_output;
    for (const std::string& f : e.inputs) {
      const auto t = Modified(f);
      if (!t) return false;
      // value_or(*t) makes the first file's time the starting value, here and for the outputs
      // below.
      newest_input = std::max(newest_input.value_or(*t), *t);
    }
    for (const std::string& f : e.outputs) {
      if (P(f).parent_path() != P(item.folder)) return false;
      const auto t = Modified(f);
      if (!t) return false;
      oldest_output = std::min(oldest_output.value_or(*t), *t);
    }
    // Equal times count as out of date, since they do not tell which file came first. Inputs
    // changed at 10 and 20 with pictures from 21 and 30 are up to date (21 > 20); a picture from
    // 20 is not.
    return *oldest_output > *newest_input;
  }

  void Done(const ExportItem& item, const ItemResult& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the earlier entry whole, so pictures this export no longer writes leave the record,
    // though their files stay on disk.
    entries_[Key(item)] = {item.face_bundle, item.stem, r.inputs, r.written};
    changed_ = true;
  }

  // Writes the record when it changed. Throws base::IoError.
  void Save() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!changed_) return;
    Json paintings = Json::object();
    // Entries of paintings outside this run are written back as well, so exporting a single bundle
    // does not make the next full run redo the rest.
    for (const auto& [bundle, e] : entries_) {
      paintings[bundle] = {{"face_bundle", e.face_bundle},
                           {"stem", e.stem},
                           {"inputs", e.inputs},
                           {"outputs", e.outputs}};
    }
    const std::string text = Json{{"version", 1}, {"paintings", paintings}}.dump(1) + "\n";
    base::AtomicFile file(path_, base::Durability::kUnsynced);
    if (const int e = base::WriteAll(file.fd(), std::span(reinterpret_cast<const uint8_t*>(text.data()),
                                                          text.size()))) {
      base::ThrowIoError("write", path_, e);
    }
    // Reached only when every byte was written; a failed write throws before it.
    file.Commit();
  }

 private:
  // Done fills an entry by position, so the order of these fields matters.
  struct Entry {
    std::string face_bundle, stem;
    std::vector<std::string> inputs, outputs;
  };
  // The same form as the key PlanExport uses to find duplicates: absolute, with "." and ".."
  // worked out, links not resolved. A relative and an absolute path to one bundle share an entry.
  static std::string Key(const ExportItem& item) {
    return U(fs::absolute(P(item.bundle)).lexically_normal());
  }

  fs::path path_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
  bool changed_ = false;
};

// The files a painting's pictures come from: the bundle, the texture bundles its
// whole picture was made from, the face bundle.
std::vector<std::string> Inputs(const ExportItem& item, const WholePicture& whole) {
  std::vector<std::string> inputs{item.bundle};
  inputs.insert(inputs.end(), whole.sources.begin(), whole.sources.end());
  // Listed even when the painting turned out to have no face node, so that a changed face bundle
  // still causes a new export.
  if (!item.face_bundle.empty()) inputs.push_back(item.face_bundle);
  return inputs;
}

std::string JoinFile(const std::string& folder, const std::string& name) {
  return U(P(folder) / P(name));
}

}  // namespace

size_t ExportPlan::face_bundles() const {
  return static_cast<size_t>(std::count_if(items.begin(), items.end(),
                                           [](const ExportItem& i) { return !i.face_bundle.empty(); }));
}

std::string DisplayStem(const std::string& bundle_name,
                        const std::map<std::string, std::string>& names) {
  const auto it = names.find(bundle_name);
  if (it == names.end()) return bundle_name;
  const std::string display = CleanDisplayName(it->second);
  // The bundle's name stays in the stem, which keeps apart two paintings given the same display
  // name: "Name (a)" and "Name (b)".
  return display.empty() ? bundle_name : display + " (" + bundle_name + ")";
}

std::map<std::string, std::string> ReadNamesFile(const std::string& path) {
  const fs::path p = P(path);
  std::error_code ec;
  if (!IsRegularFile(p)) throw std::runtime_error("names file " + path + ": no such file");
  if (fs::file_size(p, ec) > kMaxNamesFile) {
    throw std::runtime_error("names file " + path + ": larger than 16 MiB");
  }
  base::LargeBuffer bytes;
  try {
    bytes = base::ReadFile(p);
  } catch (const base::IoError& e) {
    throw std::runtime_error(std::string("names file: ") + e.what());
  }
  // Told not to throw, the parser returns a discarded value for bad JSON. That is no object
  // either, so the next test covers both cases.
  const Json j = Json::parse(bytes.data(), bytes.data() + bytes.size(), nullptr, false);
  if (!j.is_object()) {
    throw std::runtime_error("names file " + path +
                             ": not a JSON object of bundle name to display name");
  }
  std::map<std::string, std::string> names;
  for (const auto& [bundle, display] : j.items()) {
    if (display.is_string()) names[bundle] = display.get<std::string>();
  }
  return names;
}

ExportPlan PlanExport(const std::vector<std::string>& inputs, const ExportOptions& options) {
  ExportPlan plan;
  std::set<std::string> seen;
  for (const std::string& input : inputs) {
    const fs::path in = P(input);
    std::vector<fs::path> found;
    fs::path root;
    if (IsFolder(in)) {
      // The root is the input folder, not its "painting" folder, so that "painting" stays part of
      // the output path.
      root = in;
      const fs::path painting = in / "painting";
      if (IsFolder(painting)) {
        // The game's AssetBundles folder: its paintings lie in "painting".
        Collect(painting, in, found, 0);
      } else {
        Collect(in, in, found, 0);
      }
      if (found.empty()) plan.problems.push_back({input, "no painting bundle in this folder"});
    } else if (IsRegularFile(in)) {
      root = in.parent_path();
      if (!IsUnityFs(in)) {
        plan.problems.push_back({input, "not a Unity bundle"});
      } else {
        found.push_back(in);
      }
    } else {
      plan.problems.push_back({input, "no such file or folder"});
    }
    for (const fs::path& f : found) {
      const std::string key = U(fs::absolute(f).lexically_normal());
      // The first input that leads to a bundle decides its output folder; later finds are dropped
      // without a problem being reported.
      if (!seen.insert(key).second) continue;
      ExportItem item;
      item.bundle = U(f);
      item.face_bundle = FaceBundleFor(f, options.faces_folder);
      // With the root "/g" and the output "out", the bundle "/g/painting/a" gets the folder
      // "out/painting".
      const fs::path relative = f.parent_path().lexically_relative(root);
      item.folder = U((P(options.output) / relative).lexically_normal());
      item.stem = DisplayStem(U(f.filename()), options.names);
      plan.items.push_back(std::move(item));
    }
  }
  return plan;
}

ItemResult ExportPainting(const bundle::Reader& reader, const ExportItem& item,
                          const ExportOptions& options,
                          const std::string& cache_root, bool dry_run,
                          const std::atomic<bool>& cancel) {
  ItemResult r;
  const auto cancelled = [&] {
    r.state = ItemResult::State::kCancelled;
    r.problem = {base::Code::kCancelled, "cancelled before it was written"};
    r.written.clear();
    return r;
  };
  const auto failed = [&](base::Failure failure) {
    // A bundle that is no painting (no bundle at all, a texture or a face bundle) is
    // passed over.
    const bool no_painting =
        failure.code == base::Code::kNotABundle || failure.code == base::Code::kWrongBundle;
    r.state = no_painting ? ItemResult::State::kSkipped : ItemResult::State::kFailed;
    r.problem = std::move(failure);
    return r;
  };
  if (cancel) return cancelled();
  // The boundary of the painting's steps: a fault in the data read fails this painting
  // alone, named as the step that met it names it.
  std::string step;  // what the message starts with
  // A placeholder, replaced by MakeWholePicture before anything reads it.
  base::Result<WholePicture> whole = base::Fail(base::Code::kCancelled, "");
  base::Result<std::vector<SplicedFace>> faces = std::vector<SplicedFace>{};
  const bool with_faces = !item.face_bundle.empty();
  try {
    whole = MakeWholePicture(reader, item.bundle, cache_root);
    if (!whole) return failed(std::move(whole.error()));
    if (with_faces && whole->face) {
      // Set only now, so faults in the painting bundle carry no prefix and faults met while
      // splicing start with the face bundle's name.
      step = base::PathToUtf8(P(item.face_bundle).filename()) + ": ";
      faces = SpliceFaces(reader, *whole, item.face_bundle, options.corrections, r.skipped_faces);
      // Nothing has been written yet: when the faces fail, the whole picture is not written
      // either.
      if (!faces) return failed(std::move(faces.error()));
    }
  } catch (const base::DataError& e) {
    return failed({base::Code::kBadData, step + e.what()});
  } catch (const img::ImageError& e) {
    return failed({base::Code::kBadData, step + e.what()});
  } catch (const unity::FormatError& e) {
    return failed({base::Code::kBadData, step + e.what()});
  }
  const bool spliced = with_faces && whole->face;
  r.inputs = Inputs(item, *whole);
  // The faces hold the main painting in their own orientation: the canvas they were
  // composed on is not needed for the writing.
  whole->canvas = {};
  // The last look at `cancel`; from here on the painting runs to its end.
  if (cancel) return cancelled();

  const std::string whole_file = JoinFile(item.folder, WholePictureFileName(item.stem, whole->merged));
  // The whole picture has to come first: the writing loop below relies on face i standing at
  // written[i + 1].
  r.written.push_back(whole_file);
  if (spliced) {
    for (const SplicedFace& f : *faces) {
      r.written.push_back(JoinFile(item.folder, face::FaceFileName(item.stem, f.name)));
    }
    r.faces = faces->size();
  }
  // A dry run has decoded everything by now, so it meets bad data as a real run would; only the
  // folder and the files are left out.
  if (dry_run) return r;
  try {
    fs::create_directories(P(item.folder));
    img::SavePng(whole->picture, P(whole_file));
    // Frees the whole picture before the faces are rendered, one at a time, each into a picture of
    // its own.
    whole->picture = {};
    if (spliced) {
      for (size_t i = 0; i < faces->size(); ++i) {
        img::SavePng((*faces)[i].composition.Render(), P(r.written[i + 1]));
      }
    }
  } catch (const std::exception& e) {
    r.state = ItemResult::State::kFailed;
    r.problem = {base::Code::kNotWritten, e.what()};
  }
  return r;
}

std::vector<ItemResult> RunExport(const bundle::Reader& reader, const ExportPlan& plan,
                                  const ExportOptions& options,
                                  int workers, bool dry_run, ExportObserver& observer,
                                  const std::atomic<bool>& cancel) {
  const size_t count = plan.items.size();
  std::vector<ItemResult> results(count);
  ExportRecord record(options.output);
  std::mutex tell;  // the observer is told one call at a time
  const auto started = [&](size_t i) {
    std::lock_guard<std::mutex> lock(tell);
    observer.Started(i);
  };
  const auto work = [&](size_t i) {
    const ExportItem& item = plan.items[i];
    ItemResult r;
    try {
      // Asked in a dry run too, which therefore reports what a real run would leave alone.
      if (!options.force && record.UpToDate(item)) {
        r.state = ItemResult::State::kUpToDate;
      } else {
        // Made only for a painting that is really processed, and removed at the end of this
        // branch, before the observer hears that the item is finished.
        base::ScratchFolder scratch;
        r = ExportPainting(reader, item, options, base::PathToUtf8(scratch.path()), dry_run,
                           cancel);
        // Only a finished export is recorded; skipped, failed and cancelled items leave the
        // record's entry as it was.
        if (r.state == ItemResult::State::kDone && !dry_run) record.Done(item, r);
      }
    } catch (const std::exception& e) {
      // Catches what ExportPainting lets through, such as a scratch folder that could not be made.
      r.state = ItemResult::State::kFailed;
      r.problem = {base::Code::kBadData, e.what()};
    }
    std::lock_guard<std::mutex> lock(tell);
    results[i] = r;
    observer.Finished(i, results[i]);
  };
  // `cancel` is not passed here: the remaining items still go through `work` and end as kCancelled
  // at ExportPainting's first check, unless they are up to date. Each item thus gets its result.
  base::RunOnWorkers(count, workers, started, work);
  // Also runs after a cancel, so the paintings finished before it are not redone next time. The
  // folder is made here because no painting may have been written to create it.
  if (!dry_run && count > 0) {
    fs::create_directories(P(options.output));
    record.Save();
  }
  return results;
}

}  // namespace batch
