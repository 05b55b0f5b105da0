/*
 * Tests the prompts by replacing standard input with a pipe or a pseudo-terminal through
 * ScopedStdin and capturing standard output. The pipe tests check line-at-a-time reading and the
 * refusal of non-terminal input. The terminal test types from a second thread once echo is seen
 * off, then checks the passphrase, the restored echo flag, and that the secret was not echoed to
 * the master side.
 */
#include "account/cmd/prompts.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vintu::cmd {
namespace {

// Standard input replaced by `fd` for a scope.
class ScopedStdin {
 public:
  // The real standard input is saved before dup2 replaces it; fd is closed afterwards because
  // descriptor 0 now holds the same file.
  explicit ScopedStdin(int fd) : saved_(dup(STDIN_FILENO)) {
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  ~ScopedStdin() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// A pipe holding `text`, then closed.
int PipeWith(const std::string& text) {
  int fds[2];
  // The whole text is written and the write end closed, so readers see the text followed by end of
  // input.
  EXPECT_EQ(0, pipe(fds));
  EXPECT_EQ(static_cast<ssize_t>(text.size()), write(fds[1], text.data(), text.size()));
  close(fds[1]);
  return fds[0];
}

TEST(AskForInput, ReadsOneLineAtATime) {
  // "a\n" gives "a", "b\r\n" gives "b\r" because AskForInput keeps carriage returns, "\n" gives
  // "", and "last" without a line feed gives the EOF error; the empty prompts add nothing to the
  // captured output.
  ScopedStdin in(PipeWith("a\nb\r\n\nlast"));
  testing::internal::CaptureStdout();
  auto first = AskForInput("Email: ");
  auto second = AskForInput("Again: ");
  auto empty = AskForInput("");
  auto unfinished = AskForInput("");
  EXPECT_EQ("Email: Again: ", testing::internal::GetCapturedStdout());
  EXPECT_EQ("a", *first);
  EXPECT_EQ("b\r", *second);
  EXPECT_EQ("", *empty);
  ASSERT_FALSE(unfinished);
  EXPECT_EQ("EOF", unfinished.error().text);
}

TEST(AskForPassword, RefusesInputThatIsNotATerminal) {
  ScopedStdin in(PipeWith("secret\n"));
  testing::internal::CaptureStdout();
  auto got = AskForPassword("Enter passphrase: ");
  EXPECT_EQ("Enter passphrase: ", testing::internal::GetCapturedStdout());
  ASSERT_FALSE(got);
  EXPECT_EQ("inappropriate ioctl for device", got.error().text);
}

TEST(AskForPassword, ReadsWithoutEchoAndRestoresTheTerminal) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, grantpt(master));
  ASSERT_EQ(0, unlockpt(master));
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // A second descriptor on the terminal, because ScopedStdin closes slave and later swaps standard
  // input back.
  int watch = dup(slave);
  ScopedStdin in(slave);

  // Types the passphrase once echo is off.
  std::thread typist([&] {
    // Polls up to 500 times 10 ms for echo to go off, then types either way, so a missed change
    // still ends the test instead of hanging it.
    for (int i = 0; i < 500; ++i) {
      termios t{};
      tcgetattr(watch, &t);
      if ((t.c_lflag & ECHO) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    (void)!write(master, "s3cret\n", 7);
  });
  testing::internal::CaptureStdout();
  auto got = AskForPassword("Enter passphrase: ");
  typist.join();
  EXPECT_EQ("Enter passphrase: ", testing::internal::GetCapturedStdout());
  ASSERT_TRUE(got) << got.error().text;
  EXPECT_EQ("s3cret", std::string(got->data(), got->size()));

  termios after{};
  tcgetattr(watch, &after);
  EXPECT_NE(0u, after.c_lflag & ECHO);
  // Non-blocking, so the read returns at once when nothing was echoed.
  fcntl(master, F_SETFL, O_NONBLOCK);
  char echoed[64];
  ssize_t n = read(master, echoed, sizeof echoed);
  EXPECT_EQ(std::string::npos, std::string(echoed, n > 0 ? n : 0).find("s3cret"));
  close(watch);
  close(master);
}

}  // namespace
}  // namespace vintu::cmd
