#pragma once

#include "data/MappedUpdatePlan.h"

#include <memory>

// How the detail result's columns map to KVTMG, KVTMC and KVTMF. Each line
// row shows one KVTMG line, its component's KVTMC row, the main item's KVTMC
// row and the header's KVTMF row; the computed MF004 and MF007 are read-only.
// `shownHeader` gives the MF001 and MF008 of the header a new line belongs to
// (both empty when none is shown).
std::shared_ptr<data::MappedUpdatePlan>
makeDetailUpdatePlan(std::function<std::pair<QString, QString>()> shownHeader);
