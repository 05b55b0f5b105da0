#include "dbutils/json_array.h"

#include <nlohmann/json.hpp>

namespace vintu::dbutils {

Result<std::string> ToJsonArray(const std::vector<std::string>& values) {
  try {
    return nlohmann::json(values).dump();
  } catch (const nlohmann::json::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace vintu::dbutils
