/*
 * Turns the command line into a Command that holds one request. ParseCommandLine declares the
 * sub-commands with CLI11, binding each option to a field of a local request, and the parse fills
 * these in. Rules that span several options of `faces` are checked right after the parse, inside
 * the same try block, so that they are reported like CLI11's own errors. Last, the raw texts of
 * --correction and --extra are turned into corrections, and the request of the sub-command that
 * was given is moved into the result.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <optional>
#include <utility>

namespace cli {

namespace {

constexpr const char* kTools =
    "The bundles are read in process. With --tools they are read with WebExtract and\n"
    "binary2text instead, looked for in the working folder first, then on PATH, and\n"
    "then in the folder of vren-cli itself.\n";

constexpr const char* kExitStatus =
    "Exit status: 0 when every job succeeded, 1 when some failed, 2 on a usage error.\n";

constexpr const char* kMergeHelp =
    "Merges the layers of painting bundles into <bundle>_group.png, exactly as the\n"
    "painting tab of the window does.\n\n"
    "Each layer's picture is DIR/<layer name>.png, the names the window's file dialog\n"
    "asks for (`vren-cli info BUNDLE` lists them). A FOLDER stands for every painting\n"
    "bundle in it: each UnityFS file whose name holds no \"_tex\"; those whose texture\n"
    "bundles are not all beside them, and those without layers, are skipped.\n\n"
    "With --from-bundles each layer's picture is read from its texture bundle, as the\n"
    "window's 从贴图包导入 reads it (a mesh-cut layer restored), and no pictures are\n"
    "needed; the merged picture then goes beside the bundle unless -o says otherwise.";

constexpr const char* kMergeExamples =
    "Examples:\n"
    "  vren-cli merge demo/painting/aurora --images demo/images\n"
    "      writes demo/images/aurora_group.png\n"
    "  vren-cli merge demo/painting --images demo/images -o merged -j 2\n"
    "      merges every painting in demo/painting on two workers into merged/\n"
    "  vren-cli merge demo/painting/aurora --from-bundles -o merged\n"
    "      takes aurora's layer pictures from its texture bundles\n";

constexpr const char* kFacesHelp =
    "Splices faces onto a painting, exactly as the face tab of the window does: the\n"
    "main painting with each face at the painting's \"face\" node. Every face of a face\n"
    "bundle by default, each written as <bundle>_exp_<face>.png; a single face (a\n"
    "picture, or one --face N) as <bundle>_exp.png, the name the window saves under.\n\n"
    "Without --face-bundle, --face PNG (or --face-image PNG) is one face as a picture.\n"
    "With --main-from-bundles the main painting is taken from the texture bundles, as\n"
    "the window's 一键导入主立绘 takes it (for a painting with layers: its layers merged).\n"
    "A painting whose layers are still apart must be merged first (vren-cli merge):\n"
    "its merged picture is the main painting.";

constexpr const char* kFacesExamples =
    "Examples:\n"
    "  vren-cli faces demo/painting/cedar --main demo/images/cedar.png \\\n"
    "      --face-bundle demo/paintingface/cedar\n"
    "      writes demo/images/cedar_exp_1.png, cedar_exp_2.png, cedar_exp_3.png\n"
    "  vren-cli faces demo/painting/cedar --main demo/images/cedar.png \\\n"
    "      --face-bundle demo/paintingface/cedar --face 2 --correction none -o out\n"
    "      writes out/cedar_exp.png with face 2, placed without correction\n"
    "  vren-cli faces demo/painting/cedar --main demo/images/cedar.png \\\n"
    "      --face demo/faces/cedar_blush.png --extra 3,-2\n"
    "      writes demo/images/cedar_exp.png\n";

constexpr const char* kExportHelp =
    "Writes every painting's whole picture, and every face spliced onto it, straight\n"
    "from the bundles: what the two tabs of the window save with their one-click\n"
    "buttons, byte for byte.\n\n"
    "PATH is a painting bundle, a folder of them, or the game's AssetBundles folder (its\n"
    "painting/ and paintingface/ inside). A painting with layers is written as\n"
    "<bundle>_group.png (its layers merged), one without as <bundle>.png (its main\n"
    "painting on the main node's canvas). When a face bundle of the same name lies in the\n"
    "paintingface/ folder beside the painting's folder (or in --faces DIR), each face is\n"
    "written as <bundle>_exp_<face>.png. A folder keeps its sub-folder layout under -o.\n\n"
    "Pictures already written by an earlier export and newer than every bundle they come\n"
    "from are up to date and left alone (--force writes them again), so a second run\n"
    "after a game update does only what changed.";

constexpr const char* kExportExamples =
    "Examples:\n"
    "  vren-cli export AssetBundles -o pictures\n"
    "      every painting of the game, with its faces, into pictures/painting/\n"
    "  vren-cli export demo/painting/cedar -o out --correction none\n"
    "      cedar.png and cedar_exp_1.png ... into out/\n"
    "  vren-cli export AssetBundles --names names.json --dry-run\n"
    "      lists what would be written, named \"<display name> (<bundle>).png\"\n";

constexpr const char* kInfoHelp =
    "Shows what the analysis finds in a bundle. For a painting bundle: its texture\n"
    "bundles (present or missing), its layers with their names, raw and node sizes,\n"
    "scales and paste points, and the margins of the merged picture; for a painting\n"
    "with a \"face\" node, the node sizes and the face's paste point; for a face bundle,\n"
    "its faces with their sizes and texture formats.";

constexpr const char* kInfoExamples =
    "Examples:\n"
    "  vren-cli info demo/painting/aurora\n"
    "  vren-cli info demo/paintingface/cedar --json\n";

// The examples end in a newline, so the one added after them leaves a blank line before the note
// on --tools.
std::string Footer(const char* examples) {
  return std::string("\n") + examples + "\n" + kTools + kExitStatus;
}

// "X,Y" as two whole numbers.
std::optional<std::pair<int, int>> ReadPair(const std::string& text) {
  // Splits at the first comma: "3,-2" gives "3" and "-2". In "1,2,3" the second half is "2,3",
  // which is no whole number, so the text is refused.
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  auto whole = [](std::string_view s) -> std::optional<int> {
    int v = 0;
    // from_chars skips no spaces and takes no plus sign, so "3, -2" and "+3,2" are refused, as is
    // a number too large for an int.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end must be reached as well, or "3px" would pass as 3.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return v;
  };
  const auto x = whole(std::string_view(text).substr(0, comma));
  const auto y = whole(std::string_view(text).substr(comma + 1));
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// The correction boxes a --correction list ticks (an empty list keeps the default).
void ApplyCorrections(const std::vector<std::string>& names, face::Corrections& corrections) {
  if (names.empty()) return;
  // A list replaces the default rather than adding to it: "merge" alone turns general off. "none"
  // matches neither name below, so it only clears general, and "none,general" ends with general
  // on.
  corrections.general = false;
  for (const std::string& name : names) {
    if (name == "general") corrections.general = true;
    if (name == "merge") corrections.group = true;
  }
}

// The sub-commands all bind their flag to the same bool, so the choice of reader needs no look at
// which of them was given.
CLI::Option* AddTools(CLI::App& app, bool& tools) {
  return app.add_flag("--tools", tools,
                      "read the bundles with WebExtract and binary2text (default: in process)");
}

// The caller must have set `workers` to `cores` beforehand: the option writes to it only when -j
// is given, and the help text merely states the number. Values outside 1 to 1024, such as 0, are
// usage errors.
CLI::Option* AddWorkers(CLI::App& app, int& workers, int cores) {
  return app.add_option("-j,--jobs", workers,
                        "work on N bundles at once (default: one per core it may run on, here " +
                            std::to_string(cores) + ")")
      ->type_name("N")
      ->check(CLI::Range(1, 1024));
}

}  // namespace

// The options keep references to the local requests and texts declared here, so those must stay in
// place until the parse is over. Every request is set up with its defaults, but only the one whose
// sub-command was given is returned.
Command ParseCommandLine(int argc, const char* const* argv, int cores, std::ostream& out,
                         std::ostream& err) {
  CLI::App app(
      "Merges painting layers and splices faces, for bundles and whole folders,\n"
      "without a window. `vren` with no arguments opens the window.",
      "vren-cli");
  // Exactly one sub-command is required. The returns at the end rely on this: once merge, export
  // and faces are ruled out, it can only be info.
  app.require_subcommand(1);
  app.footer(
      std::string("\nRun `vren-cli COMMAND --help` for a command's options and examples.\n\n") +
      kTools + kExitStatus);

  bool tools = false;
  MergeRequest merge{.workers = cores};
  CLI::App* merge_app = app.add_subcommand("merge", "merge the layers of painting bundles");
  merge_app->description(kMergeHelp);
  merge_app->footer(Footer(kMergeExamples));
  merge_app->add_option("BUNDLE", merge.inputs, "painting bundles, or folders of them")
      ->required()
      ->type_name("BUNDLE|FOLDER");
  merge_app
      ->add_option("--images", merge.images,
                   "folder of the layer pictures (default: the bundle's folder)")
      ->type_name("DIR");
  // The exclusion looks --images up by name, so that option must already have been added to this
  // sub-command.
  merge_app
      ->add_flag("--from-bundles", merge.from_bundles,
                 "take the layer pictures from the texture bundles")
      ->excludes("--images");
  merge_app
      ->add_option("-o,--output", merge.output,
                   "folder the merged pictures go to (default: the pictures' folder)")
      ->type_name("DIR");
  AddWorkers(*merge_app, merge.workers, cores);
  AddTools(*merge_app, tools);

  // General correction is switched on here, and ApplyCorrections later leaves it so when no
  // --correction was given.
  FacesRequest faces{.corrections = {.general = true}, .workers = cores};
  // These two hold the text as typed and are turned into corrections only after the parse has
  // succeeded.
  std::vector<std::string> correction_names;
  std::string extra;
  CLI::App* faces_app = app.add_subcommand("faces", "splice faces onto a painting");
  faces_app->description(kFacesHelp);
  faces_app->footer(Footer(kFacesExamples));
  faces_app->add_option("BUNDLE", faces.bundle, "the painting bundle with a \"face\" node")
      ->required();
  CLI::Option* main_picture =
      faces_app->add_option("--main", faces.main, "the main painting (merged first if it has layers)")
          ->type_name("PNG");
  CLI::Option* main_from_bundles =
      faces_app->add_flag("--main-from-bundles", faces.main_from_bundles,
                          "take the main painting from the texture bundles");
  // This refuses both sources of the main painting at once. That at least one is given is checked
  // after the parse.
  main_picture->excludes(main_from_bundles);
  main_from_bundles->excludes(main_picture);
  CLI::Option* face_bundle =
      faces_app->add_option("--face-bundle", faces.face_bundle, "the faces from a face bundle")
          ->type_name("FILE");
  CLI::Option* face_image =
      faces_app->add_option("--face-image", faces.face_image, "one face from a picture")
          ->type_name("PNG");
  face_bundle->excludes(face_image);
  face_image->excludes(face_bundle);
  // The values stay plain text here, since whether they are face numbers or a picture depends on
  // --face-bundle, which may come later on the line. Each --face takes a single value; without
  // allow_extra_args(false) a list option would go on to take the plain words that follow it.
  faces_app
      ->add_option("--face", faces.faces,
                   "with --face-bundle: write only face N (repeat for more);\n"
                   "without: one face from the picture PNG")
      ->type_name("N|PNG")
      ->allow_extra_args(false);
  // The list is split at commas before the check, so "general,merge" is tested as two words and
  // any unknown word is a usage error. ApplyCorrections can therefore ignore names it does not
  // know.
  faces_app
      ->add_option("--correction", correction_names,
                   "the corrections ticked, of general and merge, or none (default: general,\n"
                   "as the window's settings tick it)")
      ->type_name("LIST")
      ->delimiter(',')
      ->check(CLI::IsMember({"general", "merge", "none"}));
  // A CLI11 check returns an empty string to accept a value and a message to refuse it. Malformed
  // text thus stops here, and the ReadPair after the parse finds no pair only when --extra was not
  // given.
  faces_app->add_option("--extra", extra, "the extra correction: move the face X right and Y up")
      ->type_name("X,Y")
      ->check([](const std::string& v) {
        return ReadPair(v) ? std::string() : "expects X,Y: two whole numbers, such as 3,-2";
      });
  faces_app
      ->add_option("-o,--output", faces.output,
                   "folder the pictures go to (default: the main painting's folder)")
      ->type_name("DIR");
  AddWorkers(*faces_app, faces.workers, cores);
  AddTools(*faces_app, tools);

  // As for faces, general correction starts switched on. The output folder keeps the default of
  // ExportRequest, "export", unless -o is given.
  ExportRequest exported{.corrections = {.general = true}, .workers = cores};
  std::vector<std::string> export_corrections;
  CLI::App* export_app =
      app.add_subcommand("export", "every painting's whole picture and its faces, from the bundles");
  export_app->description(kExportHelp);
  export_app->footer(Footer(kExportExamples));
  export_app->add_option("PATH", exported.inputs, "painting bundles, folders, the AssetBundles folder")
      ->required()
      ->type_name("PATH");
  export_app->add_option("-o,--output", exported.output, "folder the pictures go to (default: export)")
      ->type_name("DIR");
  export_app
      ->add_option("--faces", exported.faces,
                   "folder of the face bundles (default: paintingface/ beside each painting's folder)")
      ->type_name("DIR");
  export_app
      ->add_option("--correction", export_corrections,
                   "the corrections ticked, of general and merge, or none (default: general)")
      ->type_name("LIST")
      ->delimiter(',')
      ->check(CLI::IsMember({"general", "merge", "none"}));
  export_app
      ->add_option("--names", exported.names,
                   "JSON object of bundle name -> display name: files named\n"
                   "\"<display name> (<bundle>)...\"")
      ->type_name("FILE");
  export_app->add_flag("--force", exported.force, "write again what is up to date");
  export_app->add_flag("--dry-run", exported.dry_run, "list what would be written, write nothing");
  AddWorkers(*export_app, exported.workers, cores);
  AddTools(*export_app, tools);

  // This command looks at a single bundle, so it gets no -j option.
  InfoRequest info;
  CLI::App* info_app = app.add_subcommand("info", "show what the analysis finds in a bundle");
  info_app->description(kInfoHelp);
  info_app->footer(Footer(kInfoExamples));
  info_app->add_option("BUNDLE", info.bundle, "a painting bundle or a face bundle")->required();
  info_app->add_flag("--json", info.json, "as JSON, for scripts");
  AddTools(*info_app, tools);

  try {
    // The parse throws for a help request as well as for an error, so both end in the catch below.
    app.parse(argc, argv);
    // The test for the sub-command matters: under merge, export or info the faces request is
    // empty, and these checks would refuse a valid command line.
    if (faces_app->parsed() && faces.main.empty() && !faces.main_from_bundles) {
      throw CLI::RequiredError("--main PNG or --main-from-bundles");
    }
    if (faces_app->parsed() && faces.face_bundle.empty()) {
      // Without a face bundle, --face names the face picture.
      if (faces.face_image.empty() && faces.faces.size() == 1) {
        faces.face_image = faces.faces.front();
        faces.faces.clear();
      }
      if (faces.face_image.empty()) {
        throw CLI::RequiredError("--face-bundle FILE or --face PNG");
      }
      if (!faces.faces.empty()) {
        throw CLI::ValidationError("--face",
                                   "chooses faces of a face bundle; with a face "
                                   "picture there is only the one");
      }
    }
  } catch (const CLI::ParseError& e) {
    // For help, exit prints to `out` and returns 0. For errors it prints to `err` and returns one
    // of CLI11's own codes, which are all folded into 2 to match the documented exit status.
    const int status = app.exit(e, out, err);
    // With no request in the variant, the caller finds no command to run and is left with the exit
    // status.
    return {.request = std::monostate{}, .exit_status = status == 0 ? 0 : 2};
  }

  const bundle::ReaderChoice reader =
      tools ? bundle::ReaderChoice::kTools : bundle::ReaderChoice::kBuiltin;
  if (merge_app->parsed()) return {.request = std::move(merge), .reader = reader};
  if (export_app->parsed()) {
    ApplyCorrections(export_corrections, exported.corrections);
    return {.request = std::move(exported), .reader = reader};
  }
  if (faces_app->parsed()) {
    ApplyCorrections(correction_names, faces.corrections);
    // An absent --extra leaves the text empty, which is no pair, so the extra correction stays as
    // it was. "3,-2" sets extra_x to 3 and extra_y to -2.
    if (const auto pair = ReadPair(extra)) {
      faces.corrections.extra = true;
      faces.corrections.extra_x = pair->first;
      faces.corrections.extra_y = pair->second;
    }
    return {.request = std::move(faces), .reader = reader};
  }
  return {.request = std::move(info), .reader = reader};
}

}  // namespace cli
