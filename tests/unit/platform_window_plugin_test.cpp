// Where the window system comes from: the folders searched, and a run that
// may not load it refusing clearly (without loading anything).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "core/runtime.h"
#include "objects/window_host.h"
#include "platform/stdio.h"
#include "platform/window_plugin.h"
#include "support/errors.h"

namespace carrier {
namespace {

TEST(WindowPlugin, SearchesTheExecutablesFolderFirstThenTheInstalledOne) {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  ASSERT_GT(n, 0);
  std::string exe(path, static_cast<size_t>(n));
  std::vector<std::string> folders = windowPluginFolders();
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0], exe.substr(0, exe.rfind('/')));
  EXPECT_NE(folders[1].find("/carrier"), std::string::npos);
}

TEST(WindowPlugin, ARunWithoutTheWindowSystemRefusesItClearly) {
  StringSink out, err;
  StringSource in;
  Runtime rt{HostIo{&out, &err, &in}};
  rt.policy.allowWindowSystem = false;
  try {
    requireWindowSystem(rt);
    FAIL() << "the window system loaded";
  } catch (const EngineError& e) {
    EXPECT_STREQ(e.className(), "EExternalError");
    EXPECT_STREQ(e.what(), "The window system is not available in this run");
  }
  EXPECT_EQ(rt.windows, nullptr);
}

}  // namespace
}  // namespace carrier
