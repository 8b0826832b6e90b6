// The command line of vren-cli: sub-commands, options, help texts and usage errors.
#pragma once

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "bundle/reader.h"
#include "face/core/face_analysis.h"

namespace cli {

// `merge BUNDLE|FOLDER... [--images DIR] [--from-bundles] [-o DIR] [-j N]`
struct MergeRequest {
  std::vector<std::string> inputs;  // painting bundles and folders of them
  std::string images;               // folder of the layer pictures; "" = beside each bundle
  bool from_bundles = false;        // layer pictures from the texture bundles (not
                                    // together with images)
  std::string output;               // "" = the folder of the layer pictures (with
                                    // from_bundles: the bundle's folder)
  int workers = 1;
};

// `faces BUNDLE --main PNG (--face-bundle FILE [--face N]... | --face PNG)
//  [--correction LIST] [--extra X,Y] [-o DIR] [-j N]`
struct FacesRequest {
  std::string bundle;              // the painting bundle with a "face" node
  std::string main;                // the main painting, or
  bool main_from_bundles = false;  // the main painting from the texture bundles
  std::string face_bundle;         // the faces from a face bundle, or
  std::string face_image;          // one face from a picture
  std::vector<std::string> faces;  // the faces of the bundle to write; empty = all
  face::Corrections corrections;   // general correction on unless told otherwise
  std::string output;              // "" = the folder of the main painting
  int workers = 1;
};

// `export PATH... [-o DIR] [--faces DIR] [--correction LIST] [--names FILE] [--force]
//  [--dry-run] [-j N]`
struct ExportRequest {
  std::vector<std::string> inputs;  // painting bundles, folders, the AssetBundles folder
  std::string output = "export";    // where the pictures go
  std::string faces;                // folder of face bundles; "" = paintingface/ beside
  face::Corrections corrections;    // general correction on unless told otherwise
  std::string names;                // JSON file of display names; "" = none
  bool force = false;
  bool dry_run = false;
  int workers = 1;
};

// `info BUNDLE [--json]`
struct InfoRequest {
  std::string bundle;
  bool json = false;
};

// What the command line asks for, or the exit status when it asks for nothing more:
// 0 after help was shown, 2 after a usage error was reported.
struct Command {
  std::variant<std::monostate, MergeRequest, FacesRequest, InfoRequest, ExportRequest> request;
  int exit_status = 0;
  // How the bundles are read: in process, or with `--tools` (any command) by
  // WebExtract and binary2text.
  bundle::ReaderChoice reader = bundle::ReaderChoice::kBuiltin;
};

// Reads the arguments (argv[0] is the program). Help goes to `out`, usage errors
// to `err`. `cores` is the default number of workers.
Command ParseCommandLine(int argc, const char* const* argv, int cores, std::ostream& out,
                         std::ostream& err);

}  // namespace cli
