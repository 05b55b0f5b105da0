// Included by every header of the database layer (the handle, statements and
// transactions, and the stores). Only code allowed to reach the database is
// compiled with VINTU_DATABASE_ACCESS: the layer itself, the interactions,
// the programs' entry points and the tests. A command handler that includes
// one of these headers does not compile: it goes through an interaction.
#pragma once

#ifndef VINTU_DATABASE_ACCESS
#error "command handlers reach the database through interactions, not through the database layer's headers"
#endif
