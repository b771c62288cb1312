// Path confinement: the fuzz target's guard that keeps a fuzzed program's
// files inside one directory.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/paths.h"

namespace carrier {
namespace {

// The root directory is global state, so the test clears it with an empty string before it ends;
// otherwise later tests in the process would get confined paths.
TEST(PathConfinement, EveryPathStaysUnderTheRoot) {
  char pattern[] = "/tmp/carrier-confine-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  // Resolves links in the temporary path, so that root matches the form getcwd reports for
  // relative names.
  char* resolved = ::realpath(pattern, nullptr);
  std::string root = resolved;
  ::free(resolved);
  ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0700), 0);
  char previous[PATH_MAX];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir((root + "/sub").c_str()), 0);

  confinePathsTo(root);
  struct Case {
    const char* program;
    std::string host;
  } cases[] = {
      {"C:\\etc\\passwd", root + "/etc/passwd"}, {"/etc/passwd", root + "/etc/passwd"},
      {"..\\..\\..\\x.txt", root + "/x.txt"},    {"data.txt", root + "/sub/data.txt"},
      {".\\a\\..\\b", root + "/sub/b"},          {"D:", root},
  };
  // From root/sub, three steps up would leave the root; the climb stops there, giving root/x.txt.
  for (const Case& c : cases) EXPECT_EQ(hostPath(c.program), c.host) << c.program;
  confinePathsTo("");
  EXPECT_EQ(hostPath("C:\\etc"), "/etc");

  ASSERT_EQ(::chdir(previous), 0);
  ::rmdir((root + "/sub").c_str());
  ::rmdir(root.c_str());
}

}  // namespace
}  // namespace carrier
