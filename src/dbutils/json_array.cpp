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

Result<std::string> ToJsonRows(const std::vector<std::vector<JsonCell>>& rows) {
  try {
    nlohmann::json list = nlohmann::json::array();
    for (const std::vector<JsonCell>& row : rows) {
      nlohmann::json cells = nlohmann::json::array();
      for (const JsonCell& cell : row) {
        if (const auto* text = std::get_if<std::string_view>(&cell)) {
          cells.push_back(std::string(*text));
        } else {
          cells.push_back(std::get<int64_t>(cell));
        }
      }
      list.push_back(std::move(cells));
    }
    return list.dump();
  } catch (const nlohmann::json::exception& e) {
    return Fail(e.what());
  }
}

}  // namespace vintu::dbutils
