/*
 * Holds the fixed tables behind the accessors: eleven layout rows tried by label, a default row,
 * and sixteen accepted volume labels. The static_asserts fix the table sizes at the counts the
 * header states, so adding or removing an entry fails to compile until the counts are changed.
 */
#include "menu/ProductConfig.h"

namespace qrvl::menu {
namespace {

// Shared by the rows that carry no course title of their own.
constexpr std::string_view kStandardTitle = "Quorvel CD-Start";

// Bounds, flags and order are fixed by the course pictures; the labels and the
// course titles name this deployment's products.
constexpr LayoutProfile kRows[] = {
    {{"QV_TOETSDE", ""}, "Quorvel Deutsch Examen", true, 552, {570, 627, 454, 470}, {323, 582, 298, 313}},
    {{"QV_TOETSEN", ""}, "Quorvel English Exam", true, 552, {570, 627, 454, 470}, {294, 599, 293, 307}},
    {{"QV_FRANS1", ""}, kStandardTitle, false, 539, {468, 625, 456, 468}, {332, 572, 284, 301}},
    {{"QV_FRANS2", ""}, kStandardTitle, false, 539, {468, 625, 456, 468}, {349, 576, 286, 299}},
    {{"QV_SPAANS", "QV_SPAANS_B"}, "Quorvel Espanol", false, 552, {570, 627, 454, 470}, {358, 594, 297, 316}},
    {{"QV_ITAL", "QV_ITAL_B"}, "Quorvel Italiano", false, 552, {570, 627, 454, 470}, {358, 580, 297, 316}},
    {{"QV_DUITS1", ""}, kStandardTitle, false, 539, {468, 625, 456, 468}, {355, 582, 274, 290}},
    {{"QV_DUITS2", ""}, kStandardTitle, false, 539, {468, 625, 456, 468}, {371, 554, 285, 300}},
    {{"QV_ENGELS1", ""}, kStandardTitle, false, 539, {468, 625, 456, 468}, {333, 590, 284, 301}},
    {{"QV_ENGELS2", "QV_ENGELS2B"}, kStandardTitle, false, 539, {468, 625, 456, 468}, {364, 588, 297, 311}},
    {{"QV_NEDERL1", ""}, kStandardTitle, false, 539, {570, 627, 454, 470}, {333, 590, 284, 301}},
};

// SelectLayoutProfile returns this row only when no row in kRows matches.
constexpr LayoutProfile kDefault = {{"", ""}, "Quorvel", false, 535, {468, 630, 456, 468}, {331, 589, 275, 316}};

// Every label in kRows also stands here, so a disc whose label selects a row also passes the
// accepted-label test. The last two labels are accepted but fall back to kDefault.
constexpr std::string_view kAccepted[] = {
    "QV_TOETSDE",
    "QV_TOETSEN",
    "QV_FRANS1",
    "QV_FRANS2",
    "QV_SPAANS",
    "QV_SPAANS_B",
    "QV_ITAL",
    "QV_ITAL_B",
    "QV_DUITS1",
    "QV_DUITS2",
    "QV_ENGELS1",
    "QV_ENGELS2",
    "QV_ENGELS2B",
    "QV_NEDERL1",
    // Product CDs without a layout of their own.
    "QV_DEMO",
    "QV_SAMPLER",
};
static_assert(std::size(kAccepted) == 16);
static_assert(std::size(kRows) == 11);

}  // namespace

// These spans view static arrays, so they stay valid for the whole run.
std::span<const LayoutProfile> LayoutProfileRows() { return kRows; }
const LayoutProfile& DefaultLayoutProfile() { return kDefault; }
std::span<const std::string_view> AcceptedCdLabels() { return kAccepted; }

std::string_view PublisherWebAddress() { return "http://www.quorvel.example/"; }
std::string_view MakerWebAddress() { return "http://www.quorvel-media.example/"; }

}  // namespace qrvl::menu
