// End-to-end: vintu autoscheduler, handed to vintu-account, against
// vintu-server (a user registered by vintu register, a calendar file with
// today's events) and against an HTTPS server of the test's own for bodies
// no real server sends. vintu runs in a time zone chosen so that it is
// between 2 and 3 in the morning there, with the working day from 9 to 17 in
// config.toml: the plan never depends on the hour the tests run at.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "server/calendar/calendar_file.h"
#include "testutil/https_server.h"
#include "testutil/run_vintu.h"
#include "testutil/scoped_env.h"
#include "testutil/scoped_temp_dir.h"
#include "testutil/server_process.h"
#include "testutil/ssh_tools.h"

namespace vintu {
namespace {

using testutil::MakeKey;
using testutil::RunOptions;
using testutil::RunResult;
using testutil::ScopedEnv;
using testutil::ScopedTempDir;
using testutil::Scratch;
using testutil::WriteFile;

constexpr char kNoAgent[] = "Cannot connect to ssh-agent, manually signing...\n";
constexpr char kQuestion[] = "Save schedule back to Google Calendar? (y/N): ";
constexpr char kBorder[] = "+----------------------------------------+";
constexpr char kDayConfig[] = "day_start = 9\nday_end = 17\n";

// A fixed-offset zone, east of UTC by `OffsetHours`, in which the local time
// is now between 2:00 and 3:00 (so today's working day lies ahead).
struct EarlyMorningZone {
  int OffsetHours = 0;
  std::time_t LocalMidnight = 0;  // today's local midnight, Unix seconds

  EarlyMorningZone() {
    std::time_t now = std::time(nullptr);
    int utc_hour = static_cast<int>(now / 3600 % 24);
    OffsetHours = ((2 - utc_hour) % 24 + 24) % 24;
    if (OffsetHours > 12) OffsetHours -= 24;
    std::time_t local = now + OffsetHours * 3600;
    LocalMidnight = local - local % 86400 - OffsetHours * 3600;
  }

  // A POSIX TZ value for the zone `extra_hours` further east.
  std::string TZ(int extra_hours = 0) const {
    return fmt::format("VTZ{:+03d}", -(OffsetHours + extra_hours));
  }

  // Today at hours:minutes local time.
  std::time_t At(int hours, int minutes = 0) const {
    return LocalMidnight + hours * 3600 + minutes * 60;
  }
};

std::string Utc(std::time_t t, const char* format) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  strftime(text, sizeof text, format, &tm);
  return text;
}

// Today's local date as YYYYMMDD.
std::string LocalDate(const EarlyMorningZone& z) {
  return Utc(z.LocalMidnight + z.OffsetHours * 3600, "%Y%m%d");
}

// "9:05AM": a time of day on the 12-hour clock.
std::string Clock(int hours, int minutes) {
  hours %= 24;
  return fmt::format("{}:{:02d}{}", hours % 12 == 0 ? 12 : hours % 12, minutes,
                     hours < 12 ? "AM" : "PM");
}

// One box of the day view, with its border line below.
std::string Box(const std::string& summary, const std::string& from, const std::string& to) {
  return fmt::format("|{:<40}|\n|{:<40}|\n{}\n", summary, from + " - " + to, kBorder);
}

// The day view of `boxes` and the question after it.
std::string Day(const std::vector<std::string>& boxes) {
  std::string day = std::string(kBorder) + "\n";
  for (const std::string& box : boxes) day += box;
  return day + kQuestion;
}

// An iCalendar VEVENT between two instants.
std::string TimedEvent(const std::string& uid, const std::string& summary, std::time_t start,
                       std::time_t end) {
  return fmt::format(
      "BEGIN:VEVENT\r\nUID:{}\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:{}\r\nDTEND:{}\r\n"
      "SUMMARY:{}\r\nEND:VEVENT\r\n",
      uid, Utc(start, "%Y%m%dT%H%M%SZ"), Utc(end, "%Y%m%dT%H%M%SZ"), summary);
}

// A queue of three items: "Write report" (priority 1, estimate 2h),
// "Review" (priority 2, difficulty 3, no estimate) and "Someday" (estimate
// 1h, neither priority nor difficulty, so never planned), and a stored
// linear model of 900 s + 1800 s per difficulty point.
void AddQueueAndModel(const Scratch& s) {
  for (const std::vector<std::string>& add :
       std::vector<std::vector<std::string>>{{"-t", "Write report", "-p", "1", "-e", "2h"},
                                             {"-t", "Review", "-p", "2", "-d", "3"},
                                             {"-t", "Someday", "-e", "1h"}}) {
    std::vector<std::string> args = {"add", "--open-interval=false"};
    args.insert(args.end(), add.begin(), add.end());
    RunResult run = s.Run(args);
    ASSERT_EQ(0, run.status) << run.out << run.err;
  }
  for (const char* number : {"4", "5", "6"}) ASSERT_EQ(0, s.Run({"q", number}).status);
  ASSERT_EQ("", s.Exec("INSERT INTO estimators (model_type, param_1, param_2, param_3, created_at) "
                       "VALUES ('linear', 1800, 900, 0, 1)"));
}

std::string EstimateOf(const Scratch& s, const std::string& title) {
  return s.Query("SELECT estimate FROM tree WHERE title = $1", {title});
}

// `out` without the "ParentId of" lines the queue listing writes.
std::string WithoutListingTrace(const std::string& out) {
  std::string kept;
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    end = end == std::string::npos ? out.size() : end + 1;
    std::string line = out.substr(start, end - start);
    if (!line.starts_with("ParentId of ")) kept += line;
    start = end;
  }
  return kept;
}

// The printed calendar address must be the first line after kNoAgent.
std::string CalendarURL(const std::string& out) {
  if (!out.starts_with(kNoAgent)) return "";
  size_t start = std::string(kNoAgent).size();
  return out.substr(start, out.find('\n', start) - start);
}

// Against vintu-server. Its zone is three hours east of vintu's: calendar
// times print at the server's offset, and so does work that starts when an
// event ends (the time it is counted from); work counted from the start of
// the day prints in vintu's local time.
class E2EAutoscheduler : public ::testing::Test {
 protected:
  // A write to a connection the server has closed is an error, not the end of the tests.
  static void SetUpTestSuite() { signal(SIGPIPE, SIG_IGN); }

  void SetUp() override {
    ASSERT_TRUE(testutil::MakeDevCert(dir_.File("certs")));
    std::filesystem::create_directory(dir_.File("calendars"));
    std::filesystem::create_directory(home_.File(".ssh"));
    const std::string key = MakeKey(home_.File(".ssh"), "id_ed25519", {"-t", "ed25519", "-N", ""});
    // The operator's calendar file of the key the user registers.
    auto file = server::calendar::CalendarFileName(testutil::KeygenFingerprint(key + ".pub"));
    ASSERT_TRUE(file);
    const EarlyMorningZone& z = zone_;
    WriteFile(dir_.File("calendars/" + *file),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//vintu//e2e//EN\r\n" +
                  TimedEvent("early", "Early", z.At(7), z.At(8)) +
                  TimedEvent("call", "Team call", z.At(11), z.At(11, 30)) +
                  TimedEvent("lunch", "Lunch", z.At(12), z.At(13)) +
                  TimedEvent("late", "Late", z.At(16, 30), z.At(17, 30)) +
                  TimedEvent("yesterday", "Yesterday", z.At(-13), z.At(-12)) +
                  "BEGIN:VEVENT\r\nUID:allday\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;VALUE=DATE:" +
                  LocalDate(z) + "\r\nSUMMARY:All hands\r\nEND:VEVENT\r\n" + "END:VCALENDAR\r\n");
    {
      ScopedEnv server_zone("TZ", zone_.TZ(3).c_str());
      auto server = testutil::ServerProcess::Start(
          {"--cert", dir_.File("certs/server.pem"), "--key", dir_.File("certs/server.key"), "--db",
           dir_.File("accounts.db"), "--calendar", dir_.File("calendars")});
      ASSERT_TRUE(server) << server.error().text;
      server_ = std::move(*server);
    }

    WriteFile(work_.File("config.toml"), kDayConfig);
    RunResult registered = work_.Run({"register"}, Env("me@example.com\n\ny\n"));
    ASSERT_EQ(0, registered.status) << registered.out << registered.err;
  }

  std::string BaseURL() const { return fmt::format("https://127.0.0.1:{}", server_->port()); }

  RunOptions Env(const std::string& input = "y\n") const {
    RunOptions o;
    o.set_env = {{"VINTU_SERVER", BaseURL()},
                 {"SSL_CERT_FILE", dir_.File("certs/ca.pem")},
                 {"HOME", home_.path()},
                 {"TZ", zone_.TZ()},
                 {"no_proxy", "127.0.0.1"}};
    o.unset_env = {"SSH_AUTH_SOCK", "CURL_CA_BUNDLE", "VINTU_TEST_CALENDAR_TIMEOUT_MS"};
    o.stdin_text = input;
    return o;
  }

  // Team call and Lunch as the server sends them.
  std::string TeamCall() const { return Box("Team call", Clock(14, 0), Clock(14, 30)); }
  std::string Lunch() const { return Box("Lunch", Clock(15, 0), Clock(16, 0)); }

  EarlyMorningZone zone_;
  ScopedTempDir dir_;
  ScopedTempDir home_;
  Scratch work_;
  std::unique_ptr<testutil::ServerProcess> server_;
};

TEST_F(E2EAutoscheduler, PrintsTheCalendarAddressAndTheDayPlannedAroundTodaysEvents) {
  AddQueueAndModel(work_);
  RunResult run = work_.Run({"autoscheduler"}, Env());
  ASSERT_EQ(0, run.status) << run.out << run.err;
  EXPECT_EQ("", run.err);

  std::string url = CalendarURL(run.out);
  EXPECT_TRUE(std::regex_match(
      url,
      std::regex(BaseURL() + "/calendar\\?fingerprint=SHA256%3A[A-Za-z0-9%]+&nonce=[0-9a-f-]{36}"
                             "&signature=[A-Za-z0-9%]+&signatureType=ssh-ed25519")))
      << run.out;
  // Review is predicted (2h) and goes on after lunch; Early, Late,
  // yesterday's and the all-day event are not part of the day.
  EXPECT_EQ(std::string(kNoAgent) + url + "\n" +
                Day({Box("Write report", "9:00AM", "11:00AM"), TeamCall(),
                     Box("Review (->...)", "2:30PM", "3:00PM"), Lunch(),
                     Box("Review", "4:00PM", "5:30PM")}),
            WithoutListingTrace(run.out));
  EXPECT_EQ("7200000000000", EstimateOf(work_, "Write report"));
  EXPECT_EQ("0", EstimateOf(work_, "Review"));

  // The printed address opens the user's calendar page on the server.
  httplib::SSLClient client("127.0.0.1", server_->port());
  client.set_ca_cert_path(dir_.File("certs/ca.pem").c_str());
  client.enable_server_certificate_verification(true);
  auto page = client.Get(url.substr(BaseURL().size()).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(200, page->status);
}

TEST_F(E2EAutoscheduler, ForceAlonePlansWithPredictionsCommitWritesThem) {
  AddQueueAndModel(work_);
  // Predicted: Write report 15 min (difficulty 0) gives 30 min; Review 2h.
  const std::string predicted_day =
      Day({Box("Write report", "9:00AM", "9:30AM"), Box("Review (->...)", "9:30AM", "11:00AM"),
           TeamCall(), Box("Review", "2:30PM", "3:00PM"), Lunch()});

  RunResult forced = work_.Run({"autoscheduler", "--force"}, Env());
  ASSERT_EQ(0, forced.status) << forced.out << forced.err;
  EXPECT_TRUE(forced.out.ends_with("\n" + predicted_day)) << forced.out;
  EXPECT_EQ("7200000000000", EstimateOf(work_, "Write report"));
  EXPECT_EQ("0", EstimateOf(work_, "Review"));

  // --commit counts whenever it is given, whatever its value.
  RunResult committed = work_.Run({"autoscheduler", "--commit=false"}, Env());
  ASSERT_EQ(0, committed.status) << committed.out << committed.err;
  EXPECT_TRUE(committed.out.ends_with("\n" + predicted_day)) << committed.out;
  EXPECT_EQ("", committed.err);
  EXPECT_EQ("1800000000000", EstimateOf(work_, "Write report"));
  EXPECT_EQ("7200000000000", EstimateOf(work_, "Review"));
  EXPECT_EQ("3600000000000", EstimateOf(work_, "Someday"));
}

// A loopback port that accepts connections (the kernel completes them) and
// never answers.
class SilentListener {
 public:
  SilentListener() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "cannot listen";
    }
    port_ = ntohs(addr.sin_port);
  }
  ~SilentListener() { close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::string BaseURL() const { return fmt::format("https://127.0.0.1:{}", port_); }

 private:
  int fd_;
  int port_ = 0;
};

// Against the test's own server, with the signing key in config.toml.
class E2EAutoschedulerAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = MakeKey(home_.path(), "key", {"-t", "ed25519", "-N", ""});
    WriteConfig();
  }

  // config.toml with the working day, `extra` lines and `key` (the test's
  // key when empty) as the private key file.
  void WriteConfig(const std::string& extra = "", const std::string& key = "") const {
    WriteFile(work_.File("config.toml"),
              fmt::format("{}{}[Security]\nprivate_key_location = '{}'\n", kDayConfig, extra,
                          key.empty() ? key_ : key));
  }

  RunOptions Env(const std::string& input = "y\n") const {
    RunOptions o;
    o.set_env = {{"VINTU_SERVER", server_.BaseURL()},
                 {"SSL_CERT_FILE", server_.CertFile()},
                 {"HOME", home_.path()},
                 {"TZ", zone_.TZ()},
                 {"no_proxy", "127.0.0.1"}};
    o.unset_env = {"SSH_AUTH_SOCK", "CURL_CA_BUNDLE", "VINTU_TEST_CALENDAR_TIMEOUT_MS"};
    o.stdin_text = input;
    return o;
  }

  // A calendar event in the JSON of the calendar wait.
  static std::string JsonEvent(const std::string& summary, const std::string& start,
                               const std::string& end) {
    return fmt::format(R"({{"kind":"calendar#event","summary":"{}","start":{{"dateTime":"{}"}},)"
                       R"("end":{{"dateTime":"{}"}}}})",
                       summary, start, end);
  }

  // `t` in RFC 3339 at `offset_minutes` east of UTC.
  static std::string Rfc3339(std::time_t t, int offset_minutes) {
    std::string sign = offset_minutes < 0 ? "-" : "+";
    int off = std::abs(offset_minutes);
    return Utc(t + offset_minutes * 60, "%Y-%m-%dT%H:%M:%S") +
           fmt::format("{}{:02d}:{:02d}", sign, off / 60, off % 60);
  }

  EarlyMorningZone zone_;
  ScopedTempDir home_;
  Scratch work_;
  testutil::TestHTTPSServer server_;
  std::string key_;
};

TEST_F(E2EAutoschedulerAnswers, FailuresBeforeTheCalendarIsDecodedAreFatal) {
  const std::string good =
      "[" + JsonEvent("Call", Rfc3339(zone_.At(10), 0), Rfc3339(zone_.At(11), 0)) + "]";
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string server;  // "" for the test's server
    std::string key;     // "" for a good key
    bool printed_url;    // false when the signer is not found
    std::string fatal;
  };
  const std::string garbage = home_.File("garbage");
  WriteFile(garbage, "not a key\n");
  const Case cases[] = {
      {"malformed JSON", 200, "[{\"summary\": ", "", "", true, "Error parsing JSON calendar data."},
      {"not RFC 3339", 200,
       "[" + JsonEvent("Call", "2024-03-05 10:00:00", Rfc3339(zone_.At(11), 0)) + "]", "", "", true,
       "Error parsing JSON calendar data."},
      {"a refusal", 401, "unauthorized\n", "", "", true, "Error parsing JSON calendar data."},
      {"answer too long", 200, std::string(5 << 20, ' '), "", "", true,
       "Failed to receive calendar data."},
      {"server down", 200, good, testutil::ClosedPortURL(), "", true,
       "Failed to receive calendar data."},
      {"key file missing", 200, good, "", home_.File("missing"), false,
       "Could not read private key."},
      {"key file not a key", 200, good, "", garbage, false, "Cannot find current ssh keys."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.SetReply({c.status, c.body});
    RunOptions o = Env();
    if (!c.server.empty()) o.set_env[0].second = c.server;
    WriteConfig("", c.key);
    RunResult run = work_.Run({"autoscheduler"}, o);
    EXPECT_EQ(1, run.status) << run.out << run.err;
    if (c.printed_url) {
      std::string url = CalendarURL(run.out);
      EXPECT_TRUE(url.starts_with(o.set_env[0].second + "/calendar?fingerprint=SHA256%3A"))
          << run.out;
      EXPECT_EQ(std::string(kNoAgent) + url + "\n", run.out);
    } else {
      EXPECT_EQ(kNoAgent, run.out);
    }
    EXPECT_NE(std::string::npos, run.err.find("FTL " + c.fatal + " error=")) << run.err;
  }
}

TEST_F(E2EAutoschedulerAnswers, AServerThatNeverAnswersTimesOut) {
  SilentListener silent;
  RunOptions o = Env();
  o.set_env[0].second = silent.BaseURL();
  o.set_env.emplace_back("VINTU_TEST_CALENDAR_TIMEOUT_MS", "300");
  const auto started = std::chrono::steady_clock::now();
  RunResult run = work_.Run({"autoscheduler"}, o);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("FTL Failed to receive calendar data. error="))
      << run.err;
  // curl names the stage the time ran out in: the connection or request
  // ("... timed out after N milliseconds") or the TLS handshake.
  EXPECT_TRUE(std::regex_search(
      run.err, std::regex("timed out after [0-9]+ milliseconds|SSL connection timeout")))
      << run.err;
  // The wait ended after the shortened timeout, not the standard five minutes.
  EXPECT_LT(waited, std::chrono::seconds(60));
}

TEST_F(E2EAutoschedulerAnswers, KeepsTodaysEventsOutOfTenThousandAtTheirOwnOffsets) {
  // Every thousandth event is today within the working day, 15 minutes long,
  // at 9:00, 9:45 ... 15:45 local time, written alternately at UTC and at
  // +05:30; the others lie outside today or outside its working hours.
  std::string body = "[";
  std::string expected;
  for (int i = 0; i < 10000; ++i) {
    std::time_t start;
    std::time_t end;
    if (i % 1000 == 0) {
      start = zone_.At(9, 45 * (i / 1000));
      end = start + 15 * 60;
    } else if (i % 4 == 1) {  // 1 day to about 7 years before or after today
      start = zone_.At(10) + (i % 8 == 1 ? 1 : -1) * static_cast<std::time_t>(i / 4 + 1) * 86400;
      end = start + 3600;
    } else if (i % 4 == 2) {  // starts before the day starts
      start = zone_.At(8, 59);
      end = zone_.At(10);
    } else {  // ends after the day ends
      start = zone_.At(16);
      end = zone_.At(17, 1);
    }
    int offset = i % 2000 == 0 ? 0 : 330;
    if (i > 0) body += ",";
    body += JsonEvent(fmt::format("E{}", i), Rfc3339(start, offset), Rfc3339(end, offset));
    if (i % 1000 == 0) {
      auto clock = [&](std::time_t t) {
        std::time_t shown = t + offset * 60;
        return Clock(static_cast<int>(shown / 3600 % 24), static_cast<int>(shown / 60 % 60));
      };
      expected += Box(fmt::format("E{}", i), clock(start), clock(end));
    }
  }
  body += "," + JsonEvent("Far past", "0001-01-01T10:00:00Z", "0001-01-01T11:00:00Z");
  body += "," + JsonEvent("Far future", "9999-12-31T22:00:00Z", "9999-12-31T23:00:00Z");
  body += R"(,{"summary":"All day","start":{"date":"2024-03-05"},"end":{"date":"2024-03-06"}}])";
  // Sent uncompressed: compressing it would take the test server seconds.
  server_.SetReply({200, body, {}, "application/octet-stream"});

  RunResult run = work_.Run({"autoscheduler"}, Env());
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  EXPECT_TRUE(run.out.ends_with(std::string(kBorder) + "\n" + expected + kQuestion))
      << run.out.substr(0, 2000);
}

TEST_F(E2EAutoschedulerAnswers, WithoutAStoredModelNothingIsPlannedAndTheRunFails) {
  ASSERT_EQ(0, work_.Run({"add", "--open-interval=false", "-t", "Review", "-d", "3"}).status);
  ASSERT_EQ(0, work_.Run({"q", "4"}).status);
  server_.SetReply({200, "[]"});
  RunResult run = work_.Run({"autoscheduler"}, Env());
  EXPECT_EQ(1, run.status);
  std::string url = CalendarURL(run.out);
  EXPECT_EQ(std::string(kNoAgent) + url + "\n", WithoutListingTrace(run.out));
  EXPECT_NE(std::string::npos,
            run.err.find("ERR Could not predict items in Q. error=\"sql: no rows in result set\""))
      << run.err;
}

TEST_F(E2EAutoschedulerAnswers, WithTheDefaultHoursTheEmptyDayIsAFailureBeforeAnyRequest) {
  WriteFile(work_.File("config.toml"),
            fmt::format("[Security]\nprivate_key_location = '{}'\n", key_));
  RunResult run = work_.Run({"autoscheduler"}, Env());
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("[0-9:APM]+ FTL No working time left today: plans run from the later "
                          "of now \\([0-9:]+AM\\) and day_start \\(9:00AM\\) to day_end "
                          "\\(5:00AM\\); change day_start and day_end \\(hours from 0 to 23\\) "
                          "in config.toml.\n")))
      << run.err;
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(E2EAutoschedulerAnswers, WhatDoesNotFitIsListedAfterTheDay) {
  ASSERT_EQ(
      0, work_.Run({"add", "--open-interval=false", "-t", "Huge", "-p", "1", "-e", "10h"}).status);
  ASSERT_EQ(0, work_.Run({"q", "4"}).status);
  server_.SetReply({200, "[]"});
  RunResult run = work_.Run({"autoscheduler"}, Env());
  EXPECT_EQ(0, run.status) << run.err;
  std::string url = CalendarURL(run.out);
  EXPECT_EQ(std::string(kNoAgent) + url + "\n" + kBorder + "\n" +
                Box("Huge (->...)", "9:00AM", "5:00PM") +
                "Not planned today:\n  Huge (2h0m0s of 10h0m0s)\n" + kQuestion,
            WithoutListingTrace(run.out));
}

TEST_F(E2EAutoschedulerAnswers, OnlyYIsAYesAndNothingIsSentBackForAnyAnswer) {
  WriteConfig("log_level = -1\n");
  server_.SetReply({200, "null"});
  struct Case {
    const char* input;
    bool yes;
    bool read_error;
  };
  for (const Case& c :
       {Case{"y\n", true, false}, Case{"Y\n", true, false}, Case{"yes\n", false, false},
        Case{"n\n", false, false}, Case{"", false, true}}) {
    SCOPED_TRACE(c.input);
    size_t requests = server_.Requests().size();
    RunResult run = work_.Run({"autoscheduler"}, Env(c.input));
    EXPECT_EQ(0, run.status) << run.err;
    // No events today and an empty queue: an empty line before the question.
    EXPECT_TRUE(run.out.ends_with("\n\n" + std::string(kQuestion))) << run.out;
    EXPECT_EQ(c.yes, run.err.find("DBG Save integration.") != std::string::npos) << run.err;
    EXPECT_EQ(c.read_error, run.err.find("ERR stdin error error=EOF") != std::string::npos)
        << run.err;
    auto sent = server_.Requests();
    ASSERT_EQ(requests + 1, sent.size());
    EXPECT_EQ("GET", sent.back().Method);
    EXPECT_TRUE(sent.back().Target.starts_with("/calendar_wait?")) << sent.back().Target;
  }
}

TEST_F(E2EAutoschedulerAnswers, AProtectedKeyIsUnlockedOnTheTerminalBeforeTheQuestion) {
  std::string locked = MakeKey(home_.path(), "locked", {"-t", "ed25519", "-N", "secret"});
  WriteConfig("log_level = -1\n", locked);
  server_.SetReply({200, "[]"});
  RunOptions o = Env("secret\ny\n");
  o.stdin_tty = true;
  RunResult run = work_.Run({"autoscheduler"}, o);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(
      run.out.starts_with(std::string(kNoAgent) + "Enter passphrase: \nPassword OK...\nhttps://"))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(kQuestion)) << run.out;
  // The answer is the line after the passphrase.
  EXPECT_NE(std::string::npos, run.err.find("DBG Save integration.")) << run.err;
}

TEST(E2EAutoschedulerCommand, HelpCompletionAndTheManualListItWithItsFlags) {
  Scratch s;
  RunResult help = s.Run({"help"});
  EXPECT_NE(std::string::npos,
            help.out.find("\n  autoscheduler               Reads Google Cal and automatically "
                          "schedules tasks around existing events.\n"))
      << help.out;
  EXPECT_EQ(
      "Reads Google Cal and automatically schedules tasks around existing events.\n"
      "Usage:\n"
      "  vintu autoscheduler [flags]\n"
      "\n"
      "Options:\n"
      "  -h,--help                   Print this help message and exit\n"
      "  -c,--commit                 Commit predictions to the Estimate.\n"
      "  -f,--force                  Override Estimates with predictions even if they exist.\n"
      "\n",
      s.Run({"help", "autoscheduler"}).out);
  EXPECT_NE(std::string::npos, s.Run({"completion", "bash"})
                                   .out.find("'autoscheduler') words='-h --help -c --commit -f "
                                             "--force' ;;"));
  EXPECT_NE(std::string::npos,
            s.Run({"__man"}).out.find(".SS \"vintu autoscheduler [flags]\"\n"
                                      "Reads Google Cal and automatically schedules tasks around "
                                      "existing events.\n"
                                      ".TP\n\\fB\\-c\\fR, \\fB\\-\\-commit\\fR\n"
                                      "Commit predictions to the Estimate.\n"
                                      ".TP\n\\fB\\-f\\fR, \\fB\\-\\-force\\fR\n"
                                      "Override Estimates with predictions even if they exist.\n"));
}

}  // namespace
}  // namespace vintu
