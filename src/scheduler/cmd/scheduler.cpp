/*
 * Runs the autoscheduler command. It first stops if today's window is empty. Otherwise it finds
 * the user's ssh signer, builds an authenticated calendar URL, wires network, clock, terminal and
 * estimator callbacks into Seams, and hands them to ScheduleDay. Each failure becomes a fatal
 * result carrying its message and cause, and RunAutoscheduler passes the final result to
 * FinishAccountWorkflow.
 */
#include <string>

#include <fmt/format.h>

#include "account/cmd/standard_terminal.h"
#include "account/client/client.h"
#include "account/cmd/account.h"
#include "account/cmd/account_internal.h"
#include "scheduler/cmd/standard_streams.h"
#include "config/config.h"
#include "account/auth/fatal.h"
#include "account/auth/signers.h"
#include "interactions/estimators/estimators.h"
#include "scheduler/workflow/scheduler.h"
#include "signing/requests/get_params.h"

namespace vintu::cmd {
namespace {

namespace auth = interactions::auth;
namespace sched = interactions::scheduler;

// The command up to its exit status. The signer, and any key file it read,
// is released before the caller logs a fatal line.
auth::OrFatal<int> schedule(bool force, bool commit, const config::Config& settings,
                            localdb::Db& db, const clients::ClientOptions& options) {
  // This check runs before any key lookup or network call, so an empty day exits without touching
  // either.
  if (auto empty = sched::EmptyDayWindow(Now(), config::DayStartToday(settings),
                                         config::DayEndToday(settings))) {
    return auth::Fatally(*empty);
  }
  auto signer = auth::FindSigner(settings.Security, StandardTerminal());
  if (!signer) return std::unexpected(signer.error());
  // The lookup nests its result. An outer error passes through unchanged, while a missing signer
  // becomes the fatal "Cannot find current ssh keys." with the inner cause.
  if (!*signer) return auth::Fatally("Cannot find current ssh keys.", signer->error());
  const libs::ssh::Signer& key = **signer;

  // The GET parameters are signed with the same key and appended as the URL's query string.
  auto params = requests::GeneratedAuthedGETParams(key);
  if (!params) return auth::Fatally("Cannot generate params.", params.error());
  std::string calendar_url = fmt::format("{}/calendar?{}", options.BaseURL, *params);

  clients::VintuServerClient server = clients::NewVintuServerClient(options);
  clients::Response response;
  sched::Seams seams;
  // The callbacks capture locals by reference (key, server, response, settings, db). They are
  // valid only while this function runs, which covers the ScheduleDay call below.
  seams.WaitForCalendar = [&]() -> Result<> {
    auto answer = server.CalendarWait(key);
    if (!answer) return std::unexpected(answer.error());
    response = std::move(*answer);
    return {};
  };
  // The client has read the whole body by the time the wait returns.
  seams.ReadCalendarBody = [&]() -> Result<std::string> { return std::move(response.Body); };
  seams.Now = Now;
  // Day start and end are recomputed from the settings at every call rather than fixed once.
  seams.DayStart = [&settings] { return config::DayStartToday(settings); };
  seams.DayEnd = [&settings] { return config::DayEndToday(settings); };
  seams.Print = PrintToStdout;
  // Trace output goes to stdout, just like Print.
  seams.Trace = PrintToStdout;
  seams.ReadLine = ReadStdinLine;
  seams.Predict = [&db](int64_t difficulty) {
    return interactions::estimators::CalculateEstimationAutomatically(db, difficulty);
  };

  // A scheduling error's Message and Cause become the fatal line. Otherwise its status is the exit
  // status.
  auto status = sched::ScheduleDay(db, calendar_url, force, commit, seams);
  if (!status) return auth::Fatally(status.error().Message, status.error().Cause);
  return *status;
}

}  // namespace

int RunAutoscheduler(const CompanionCall& call, const clients::ClientOptions& server) {
  // --commit counts whenever it is given, whatever its value; --force by its value.
  bool commit = call.Given.contains("commit");
  // A missing --force counts as false. When given, its value decides.
  auto force = call.Flags.find("force");
  return FinishAccountWorkflow(
      schedule(force != call.Flags.end() && force->second, commit, *call.Settings,
               *call.Database, server));
}

}  // namespace vintu::cmd
