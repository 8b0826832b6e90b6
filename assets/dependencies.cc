#include "assets/dependencies.h"

#include <algorithm>

#include "base/data_error.h"
#include "base/join_path.h"
#include "base/path_text.h"
#include "base/text.h"
#include "assets/archive_index.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

std::string LowerName(const fs::path& p) { return base::AsciiLower(base::PathToUtf8(p.filename())); }

// The game's own sub-folders for paintings and faces, where dependencies lie first.
bool IsGameFolder(const std::string& lower_name) {
  return lower_name == "painting" || lower_name == "paintingface";
}

// The folder of a path as a path that names it (".", not "", for a bare file name).
fs::path FolderOf(const std::string& bundle_path) {
  fs::path folder = base::PathFromUtf8(bundle_path).parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

Dependency FindCab(const std::string& cab, const fs::path& bundle_folder) {
  Dependency d{cab, cab, cab, "", {}};
  const auto found_in = [&](const fs::path& folder) {
    d.searched.push_back(base::PathToUtf8(folder));
    const std::optional<fs::path> file = ArchiveIndex::Shared().Find(folder, cab);
    if (!file) return false;
    d.name = base::PathToUtf8(file->filename());
    d.path = base::PathToUtf8(*file);
    return true;
  };
  // The painting's own folder, where a texture bundle nearly always lies, first: the
  // game's other folders are listed only when it is not there.
  if (found_in(bundle_folder)) return d;
  const std::vector<fs::path> folders = DependencyFolders(bundle_folder);
  for (size_t i = 1; i < folders.size(); ++i) {
    if (found_in(folders[i])) return d;
  }
  return d;
}

}  // namespace

bool Dependency::IsTexture() const {
  return name.find("_tex") != std::string::npos || (!cab.empty() && !present());
}

std::vector<fs::path> DependencyFolders(const fs::path& bundle_folder) {
  std::vector<fs::path> folders{bundle_folder};
  // The parent of "." is "", and of a relative one-part folder too: take it whole.
  const fs::path absolute = fs::absolute(bundle_folder).lexically_normal();
  fs::path own = absolute;
  if (!own.has_filename()) own = own.parent_path();  // a trailing separator
  const fs::path parent = own.parent_path();
  if (parent.empty() || parent == own) return folders;
  if (!IsGameFolder(LowerName(own)) && LowerName(parent) != "assetbundles") return folders;
  folders.push_back(parent);
  std::vector<fs::path> others;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_directory(kind) || it->path().filename() == own.filename()) continue;
    others.push_back(it->path());
  }
  // "paintingface" and "painting" first, then the rest by name.
  auto rank = [](const fs::path& p) {
    const std::string n = LowerName(p);
    return n == "paintingface" ? 0 : n == "painting" ? 1 : 2;
  };
  std::sort(others.begin(), others.end(), [&](const fs::path& a, const fs::path& b) {
    const int ra = rank(a), rb = rank(b);
    return ra != rb ? ra < rb : a.filename() < b.filename();
  });
  folders.insert(folders.end(), others.begin(), others.end());
  return folders;
}

std::vector<Dependency> ResolveDependencies(const std::string& bundle_path,
                                            const bundle::Lines& info) {
  std::vector<std::string> listed;
  try {
    listed = bundle::DependencyNames(info);
  } catch (const base::DataError& e) {
    throw base::DataError(base::PathToUtf8(base::PathFromUtf8(bundle_path).filename()) + ": " +
                          e.what());
  }
  const fs::path folder = FolderOf(bundle_path);
  std::vector<Dependency> out;
  for (const std::string& name : listed) {
    if (bundle::IsCabName(name)) {
      out.push_back(FindCab(name, folder));
      continue;
    }
    const std::string beside =
        base::PathToUtf8(base::PathFromUtf8(bundle_path).parent_path());
    const std::string path = base::JoinPath(beside, name);
    // Only a regular file (a link followed) is a bundle: a named pipe, a device or a
    // folder of that name counts as missing, and is never opened.
    std::error_code ec;
    const bool present = fs::is_regular_file(base::PathFromUtf8(path), ec);
    out.push_back({name, "", name, present ? path : "", {}});
  }
  return out;
}

std::vector<Dependency> TextureDependencies(const std::string& bundle_path,
                                            const bundle::Lines& info, base::LogSink& log) {
  std::vector<Dependency> textures;
  for (Dependency& d : ResolveDependencies(bundle_path, info)) {
    if (d.IsTexture()) {
      textures.push_back(std::move(d));
    } else if (!d.cab.empty()) {
      log.AppendLine("Dependency " + d.cab + " is " + d.path +
                     ", which is no texture bundle (no \"_tex\" in its name): not used.");
    }
  }
  return textures;
}

std::string DescribeMissing(const Dependency& d) {
  if (d.cab.empty() || d.searched.empty()) return d.name;
  std::string where = d.searched.front();
  if (d.searched.size() == 2) {
    where += " and " + d.searched[1];
  } else if (d.searched.size() > 2) {
    where += ", " + d.searched[1] + " and its " + std::to_string(d.searched.size() - 2) +
             (d.searched.size() == 3 ? " other sub-folder" : " other sub-folders");
  }
  return d.cab + " (looked in " + where + ")";
}

}  // namespace assets
