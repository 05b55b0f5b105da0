#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cmd/commands.h"
#include "config/config.h"
#include "interactions/estimators/estimators.h"
#include "interactions/estimators/model_choice.h"
#include "logger/logger.h"
#include "parsers/duration_parser.h"
#include "parsers/float.h"

namespace vintu::cmd {
namespace {

// Prints the estimate of the latest stored model for the difficulty given as
// the first argument, in the exact duration form without a line end. Every
// failure is a fatal log line (status 1).
int RunCalc(localdb::Db& db, const std::vector<std::string>& args, const config::Config& c) {
  if (args.empty()) return logger::Fatal("Missing argument.");
  auto difficulty = parsers::ParseFloat(args.front());
  if (!difficulty) return logger::Fatal("Argument must be a number.", difficulty.error());
  auto estimator = interactions::estimators::LatestEstimator(db);
  if (!estimator) return logger::Fatal("No estimator found.", estimator.error());
  auto estimate = interactions::estimators::EstimateDuration(
      interactions::estimators::CalculateEstimation(*difficulty, *estimator));
  if (!estimate) return logger::Fatal("Estimate out of range.", estimate.error());
  std::cout << parsers::Duration2EnhancedDuration(*estimate, c.DaysPerWeek, c.HoursPerDay).String();
  return 0;
}

}  // namespace

void RegisterCalc(CommandSet& set) {
  auto args = std::make_shared<std::vector<std::string>>();
  CLI::App* app =
      set.Add(nullptr, "calc <difficulty>",
              "Calculate a task estimate based on the model saved by the stats command.",
              [args, &set] { return RunCalc(set.Database(), *args, set.Settings()); });
  AnyArgs(app, args.get());
}

}  // namespace vintu::cmd
