/*
 * Sets item flag bits from a StatsGiven and merges a stored item record with an update field by
 * field, using the pickers from types.h and AddDurations for the logged time.
 */
#include "types/tree_record.h"

namespace vintu {

int64_t ItemFields::BatchSetFlags(const StatsGiven& given) {
  // Each given statistic ORs in its bit; bits already present, such as the aggregate bit, stay, so
  // an empty StatsGiven leaves Flags unchanged.
  if (given.Logged) SetLogged();
  if (given.Status) SetStatus();
  if (given.Prio) SetPrio();
  if (given.Difficulty) SetDifficulty();
  if (given.Estimate) SetEstimate();
  if (given.Category) SetCat();
  return Flags;
}

std::optional<TreeRecord> MergeRecords(const TreeRecord& a, const TreeRecord& b) {
  TreeRecord m;
  // Identity and address links come from `a` alone, so an update's Id never reaches the result.
  m.Id = a.Id;
  m.ParentId = a.ParentId;
  m.TlnId = a.TlnId;
  m.NumericId = a.NumericId;
  m.ObjectType = a.ObjectType;
  m.ObjectId = a.ObjectId;

  m.Alias = PickString(a.Alias, b.Alias);
  m.Title = PickString(a.Title, b.Title);
  m.Desc = PickString(a.Desc, b.Desc);
  m.Tag = PickString(a.Tag, b.Tag);
  m.Message = PickString(a.Message, b.Message);

  m.Status = PickStatus(a.Status, b.Status);
  m.Prio = PickInt(a.Prio, b.Prio);
  m.Difficulty = PickInt(a.Difficulty, b.Difficulty);
  m.Estimate = PickDuration(a.Estimate, b.Estimate);
  m.Category = PickCat(a.Category, b.Category);

  // Logged is the only additive field: 1h stored plus 30m in the update gives 1h30m; an
  // overflowing sum aborts the whole merge.
  auto logged = AddDurations(a.Logged, b.Logged);
  if (!logged) return std::nullopt;
  m.Logged = *logged;
  // Flags are unioned: 17 | 4 gives 21.
  m.Flags = a.Flags | b.Flags;

  m.TimeOpened = PickTime(a.TimeOpened, b.TimeOpened);
  m.TimeClosed = PickTime(a.TimeClosed, b.TimeClosed);
  m.UpdatedAt = PickTime(a.UpdatedAt, b.UpdatedAt);
  // The stored CreatedAt is kept; the AddressSpaceRecord CreatedAt and UpdatedAt of `m` stay at
  // their unset defaults.
  m.CreatedAt = a.CreatedAt;
  return m;
}

}  // namespace vintu
