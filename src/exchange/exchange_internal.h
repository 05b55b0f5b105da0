// What the exchange module's files and tests share beyond exchange.h.
#pragma once

#include <string_view>
#include <vector>

#include "exchange/exchange.h"

namespace vintu::exchange {

// ParseExport with the JSON library's parser alone, which ParseExport falls
// back on for what its quick reader does not take: the same result for
// every text.
Result<ItemList> ParseExportFully(std::string_view text);

}  // namespace vintu::exchange
