// The project directory of a suite built by Bazel: the runfiles tree, which
// holds the golden files and the stand-in at their paths in the project.
// Where it lies is known only when the suite runs, locally or on a remote
// worker.
#include <optional>
#include <string>

#include "runner/failure.hpp"
#include "runner/platform/environment.hpp"
#include "tests/vesk_fixture.hpp"

namespace golden {
namespace {

// The name the WORKSPACE file gives the project: its directory in the
// runfiles tree when no test variable says so.
constexpr const char* kWorkspaceName = "golden_vesk";

}  // namespace

std::filesystem::path project_dir() {
  // `bazel test` sets both; `bazel run` and the runfiles launchers set
  // RUNFILES_DIR.
  const std::optional<std::string> test_srcdir = runner::platform::environment_text("TEST_SRCDIR");
  const std::optional<std::string> workspace = runner::platform::environment_text("TEST_WORKSPACE");
  if (test_srcdir && workspace) return std::filesystem::path(*test_srcdir) / *workspace;
  if (const std::optional<std::string> runfiles =
          runner::platform::environment_text("RUNFILES_DIR")) {
    return std::filesystem::path(*runfiles) / kWorkspaceName;
  }
  runner::fail(
      "the project directory is the runfiles tree of a Bazel build, but neither TEST_SRCDIR "
      "with TEST_WORKSPACE nor RUNFILES_DIR is set: start the suite with `bazel test` or "
      "`bazel run`");
}

}  // namespace golden
