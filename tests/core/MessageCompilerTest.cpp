// The message compiler: a sound source becomes resources that load; a faulty
// one fails the build with the file and line of each fault and writes nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "core/messages/MessageOutput.h"
#include "core/messages/MessageResources.h"
#include "core/messages/MessageTable.h"
#include "core/platform/ZvBundle.h"
#include "host/api/HostCalls.h"

// POSIX leaves it to the program to declare this; passing it on gives the compiler the environment
// of the test.
extern char** environ;

namespace {

// Runs the compiler (no shell) with its error output in errPath; the exit status.
int RunCompiler(const std::vector<std::string>& args, const std::string& errPath) {
  std::vector<char*> argv;
  std::string program = ZV_MESSAGE_COMPILER;
  argv.push_back(program.data());
  // The argument vector needs writable char pointers, which the const args cannot give. The copies
  // must stay alive and unchanged until the spawn, since argv points into them.
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 2 of the child goes to the file, which is truncated first, so it holds the messages
  // of this run alone.
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number directly. The -1 here and for a child ended by a signal
  // cannot be mistaken for an exit status, which is 0 to 255.
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MessageCompiler, SoundSourceLoads) {
  ScratchFolder bundle;
  std::filesystem::create_directory(bundle / "Resources");
  // The doubled backslash puts the two characters \n into the source file; the compiler must turn
  // them into a line break, as the lookup of mod.a checks below.
  WriteWholeFile(bundle / "en.txt", "# comment\n\nmod.a\tFirst\\nline\nmod.b\tSecond\r\n");
  WriteWholeFile(bundle / "de.txt", "mod.a\tErste\n");
  // The arguments are the output folder, the number of the control resource, then
  // language=number=source for each language.
  ASSERT_EQ(RunCompiler({bundle / "Resources", "123", "de=201=" + (bundle / "de.txt"), "en=202=" + (bundle / "en.txt")},
                        bundle / "err.txt"),
            0)
      << ReadWholeFile(bundle / "err.txt");
  EXPECT_EQ(ReadWholeFile(bundle / "Resources/123.ldat"), "de\t201\nen\t202\n");
  EXPECT_EQ(ReadWholeFile(bundle / "Resources/202.ldat")[0], '*');

  std::string savedBundle = gPluginBundle;
  // Points the loader at the scratch bundle, whose Resources folder was just filled; the global is
  // put back at the end for the tests that follow.
  gPluginBundle = bundle.path();
  MessageTablePtr table(NewMessageTable(ASAtomNull));
  EXPECT_EQ(ReadMessagesFromControlResource(123, "en", table.get()), 1);
  EXPECT_STREQ(GetMessageFromTableByKey(table.get(), "mod.a"), "First\nline");
  EXPECT_STREQ(GetMessageFromTableByKey(table.get(), "mod.b"), "Second");  // a CR of the source is dropped
  gPluginBundle = savedBundle;
}

TEST(MessageCompiler, FaultySourceFailsWithEveryFault) {
  ScratchFolder bundle;
  WriteWholeFile(bundle / "en.txt",
                 "a.b\tx\n"
                 "a.b.c\ty\n"
                 "bad key\tz\n"
                 "no tab\n"
                 "c.d\tbad \\q escape\n"
                 "c.d\tagain\n"
                 "k." +
                     std::string(60, 'x') + "\tlong\n");
  // A single run has to report all six faults, so the compiler must carry on after the first one.
  EXPECT_EQ(RunCompiler({bundle.path(), "123", "en=200=" + (bundle / "en.txt")}, bundle / "err.txt"), 1);
  const std::string err = ReadWholeFile(bundle / "err.txt");
  for (const char* fault :
       {"en.txt:2: key runs through the defined key \"a.b\"", "en.txt:3: malformed key", "en.txt:4: no tab",
        "en.txt:5: unknown escape", "en.txt:6: key defined twice", "en.txt:7: key longer than 49 characters"})
    EXPECT_NE(err.find(fault), std::string::npos) << fault << "\n" << err;
  EXPECT_FALSE(std::filesystem::exists(bundle / "200.ldat"));
  EXPECT_FALSE(std::filesystem::exists(bundle / "123.ldat"));
}

}  // namespace
