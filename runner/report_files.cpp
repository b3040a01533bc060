/*
 * Turns two environment variables into a ReportFiles value, passes the detail switch on to the run
 * settings and, after the run, writes the JSON document to the named path. read_report_files comes
 * first, and its result feeds both apply_report_files and write_json_file; the path stays in
 * ReportFiles and does not enter the settings. Bad values and failed writes come back as
 * ReportFilesError values whose text names the variable.
 */
#include "runner/report_files.hpp"

#include <algorithm>
#include <cctype>

#include "runner/io_error.hpp"
#include "runner/platform/files.hpp"

namespace runner {
namespace {

constexpr const char* kJsonFile = "RUNNER_JSON_FILE";
constexpr const char* kJunitDetail = "RUNNER_JUNIT_DETAIL";

// A name of four characters or fewer is refused, so ".exe" alone is not cut down to nothing. Only
// the name's side is lowered, so kExe must stay in lower case.
bool ends_with_exe(std::string_view name) {
  constexpr std::string_view kExe = ".exe";
  if (name.size() <= kExe.size()) return false;
  const std::string_view end = name.substr(name.size() - kExe.size());
  return std::equal(end.begin(), end.end(), kExe.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

}  // namespace

std::variant<ReportFiles, ReportFilesError> read_report_files(const VariableReader& variable) {
  const auto not_text = [](const char* name) {
    return ReportFilesError{std::string(name) +
                            " is set to a value that is not valid Unicode text"};
  };
  ReportFiles files;
  platform::EnvironmentValue json = variable(kJsonFile);
  if (json.state == platform::VariableState::NotText) return not_text(kJsonFile);
  // Text, even empty, engages json_file, so write_json_file will attempt the write; an unset
  // variable leaves it disengaged.
  if (json.state == platform::VariableState::Text) files.json_file = std::move(json.text);

  const platform::EnvironmentValue detail = variable(kJunitDetail);
  if (detail.state == platform::VariableState::NotText) return not_text(kJunitDetail);
  if (detail.state == platform::VariableState::Text) {
    if (detail.text == "1") {
      files.junit_detail = true;
    } else if (!detail.text.empty() && detail.text != "0") {
      return ReportFilesError{std::string(kJunitDetail) + " is `" + detail.text +
                              "`, which is neither 1 nor 0"};
    }
  }
  return files;
}

void apply_report_files(const ReportFiles& files, std::string_view program_path,
                        RunSettings& settings) {
  settings.junit_detail = files.junit_detail;
  // With the switch off, settings.program_name keeps what it held.
  if (files.junit_detail) settings.program_name = program_name(program_path);
}

std::string program_name(std::string_view program_path) {
  const std::size_t slash = program_path.find_last_of("/\\");
  // For "dir/" the start equals the length, which substr allows: the name is empty.
  std::string_view name =
      slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
  if (ends_with_exe(name)) name.remove_suffix(4);
  return std::string(name);
}

std::optional<ReportFilesError> write_json_file(const ReportFiles& files,
                                                const std::string& document) {
  if (!files.json_file) return std::nullopt;
  const std::string& path = *files.json_file;
  if (std::error_code error =
          platform::write_file(path, document, platform::LinkHandling::WriteTarget)) {
    return ReportFilesError{"cannot write " + std::string(kJsonFile) + " `" + path +
                            "`: " + os_error_text(error)};
  }
  return std::nullopt;
}

}  // namespace runner
