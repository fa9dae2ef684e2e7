// make_class_reports: writes a class of saved reports with the starter's
// report writer, for the demo and the benchmark.
//
//   make_class_reports FOLDER --demo
//       twelve learners of one course with varied exercises, redos, dates and
//       rehearsal items, an older copy of one learner's report, and one
//       report cut off as a broken copy leaves it
//   make_class_reports FOLDER --count N [--exercises E] [--results R] [--rehearsal I]
//       N learners, each with E exercises of R results (the starter keeps
//       five) and I rehearsal items drawn from a list of words
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ClassReportWriter.h"

using namespace qrvl::classoverview::maker;

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// A small fixed pseudo-random sequence: the same class every run.
struct Dice {
  uint32_t State;
  uint32_t Roll(uint32_t sides) {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) % sides;
  }
};

// Words of the demo course, Spanish and Dutch, in code page 1252.
const std::pair<const char*, const char*> kWords[] = {
    {"el a\xF1o", "het jaar"},
    {"ma\xF1"
     "ana",
     "morgen"},
    {"la casa", "het huis"},
    {"el perro", "de hond"},
    {"\xBFQu\xE9 tal?", "Hoe gaat het?"},
    {"la cocina", "de keuken"},
    {"el coraz\xF3n", "het hart"},
    {"la estaci\xF3n", "het station"},
    {"el ni\xF1o", "het kind"},
    {"despu\xE9s", "daarna"},
    {"la ciudad", "de stad"},
    {"el caf\xE9", "de koffie"},
    {"la playa", "het strand"},
    {"el tren", "de trein"},
    {"la llave", "de sleutel"},
    {"el l\xE1piz", "het potlood"},
    {"la se\xF1ora", "mevrouw"},
    {"cerrar", "sluiten"},
    {"el reloj", "de klok"},
    {"la ventana", "het raam"},
    {"\xA1"
     "Buen provecho!",
     "Eet smakelijk!"},
    {"el jard\xEDn", "de tuin"},
    {"la m\xFAsica", "de muziek"},
    {"el mi\xE9rcoles", "woensdag"},
};
constexpr uint32_t kWordCount = sizeof kWords / sizeof kWords[0];

const char* const kExercises[] = {"les01_woorden", "les01_luisteren", "les02_woorden", "les02_grammatica",
                                  "les03_woorden", "les03_spreken",   "les04_woorden", "les04_lezen",
                                  "les05_woorden", "toets_1"};

std::string ResultText(Dice& dice, const std::string& base) {
  if (base == "les03_spreken") {
    // A recording: a WAV header and samples, no text.
    std::string wav("RIFF\x24\x08\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00", 24);
    for (int i = 0; i < 600; ++i) wav += static_cast<char>(dice.Roll(256));
    return wav;
  }
  const uint32_t total = base == "toets_1" ? 40 : 10 + dice.Roll(3) * 5;
  const uint32_t right = total / 2 + dice.Roll(total / 2 + 1);
  return "Score " + std::to_string(right) + " of " + std::to_string(total) + " (" +
         std::to_string(right * 100 / total) + "%)\r\nTime: " + std::to_string(2 + dice.Roll(9)) + ":" +
         std::to_string(10 + dice.Roll(50)) + "\r\nAnswers: " + std::string(20 + dice.Roll(60), 'a') + "\r\n";
}

struct DemoLearner {
  const char* Name;
  uint32_t Progress;   // how many exercises, in course order, were reached
  uint32_t Diligence;  // 0..4: how often exercises are redone
};

const DemoLearner kDemoClass[] = {
    {"Anna de Vries", 10, 3},  {"Bram Jansen", 7, 1},  {"Chaima El Amrani", 9, 4},     {"Daan Bakker", 4, 0},
    {"Emma Visser", 10, 2},    {"Finn Smit", 6, 2},    {"Lotte Meijer", 8, 1},         {"Mohammed Yilmaz", 5, 3},
    {"Julia Hendriks", 10, 1}, {"Noor de Boer", 9, 0}, {"Sanne \"Sam\" Mulder", 3, 1}, {"Thijs van Dijk", 10, 4},
};

// The learner's report as saved after `progress` exercises: each exercise
// about two days after the one before, redos on the same or the next day.
ReportSpec DemoReport(const DemoLearner& learner, uint32_t progress, Dice& dice) {
  ReportSpec spec;
  spec.Key1 = learner.Name;
  spec.Key2 = "Spaans 1 \x96 groep B";
  int day = 1;
  for (uint32_t e = 0; e < progress; ++e) {
    day = std::max(day, 2 + 2 * static_cast<int>(e) + static_cast<int>(dice.Roll(2)));
    // Now and then a learner skips an exercise: the gaps a teacher looks for.
    if (e > 0 && e + 1 < progress && dice.Roll(6) == 0) continue;
    const uint32_t times = 1 + (learner.Diligence == 0 ? 0 : dice.Roll(learner.Diligence + 2));
    for (uint32_t t = 0; t < times; ++t) {
      day = std::min(28, day + static_cast<int>(t > 0 ? dice.Roll(2) : 0));
      const std::string base = kExercises[e];
      spec.Results.push_back(
          {base, ResultText(dice, base),
           Stamp(2026, 11, day, 9 + static_cast<int>(dice.Roll(10)), 5 * static_cast<int>(dice.Roll(12)))});
    }
  }
  // Harder words come up more often.
  const uint32_t items = 2 + dice.Roll(9);
  for (uint32_t i = 0; i < items; ++i) {
    const uint32_t w = std::min(dice.Roll(kWordCount), dice.Roll(kWordCount));
    spec.Rehearsal.emplace_back(kWords[w].first, kWords[w].second);
  }
  spec.RehearsalStamp = Stamp(2026, 11, day, 20, 0);
  return spec;
}

std::string FileNameOf(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == ' ')
      out += '-';
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      out += static_cast<char>(c | 0x20);
  }
  return out + ".qrvlrpt";
}

int Demo(const std::string& folder) {
  Dice dice{20261213};
  uint32_t seed = 1;
  for (const DemoLearner& learner : kDemoClass) {
    const ReportSpec spec = DemoReport(learner, learner.Progress, dice);
    std::vector<uint8_t> bytes = WriteReport(spec, seed++);
    const std::string name = FileNameOf(learner.Name);
    if (std::strcmp(learner.Name, "Daan Bakker") == 0) {
      // A copy broken off on the way to the teacher: the end of the file, with
      // the directory, is missing.
      bytes.resize(bytes.size() * 2 / 3);
    }
    if (!WriteFile(folder + "/" + name, bytes)) return 3;
    if (std::strcmp(learner.Name, "Emma Visser") == 0) {
      // The same learner handed in an earlier save as well.
      const ReportSpec older = DemoReport(learner, 3, dice);
      if (!WriteFile(folder + "/emma-visser-week1.qrvlrpt", WriteReport(older, seed++))) return 3;
    }
  }
  return 0;
}

int Generated(const std::string& folder, uint32_t count, uint32_t exercises, uint32_t results, uint32_t rehearsal) {
  Dice dice{42};
  for (uint32_t n = 0; n < count; ++n) {
    ReportSpec spec;
    spec.Key1 = "learner " + std::to_string(n + 1);
    spec.Key2 = "class " + std::to_string(n % 7 + 1);
    for (uint32_t e = 0; e < exercises; ++e) {
      for (uint32_t r = 0; r < results; ++r) {
        const std::string base = "exercise_" + std::to_string(e + 1);
        spec.Results.push_back(
            {base, ResultText(dice, base),
             Stamp(2026, 10 + static_cast<int>(r % 2), 1 + static_cast<int>(e), 10, static_cast<int>(r))});
      }
    }
    for (uint32_t i = 0; i < rehearsal; ++i) {
      const uint32_t w = dice.Roll(400);
      spec.Rehearsal.emplace_back("word " + std::to_string(w), "woord " + std::to_string(w));
    }
    spec.RehearsalStamp = Stamp(2026, 11, 30, 12, 0);
    char name[32];
    std::snprintf(name, sizeof name, "/learner-%05u.qrvlrpt", n + 1);
    if (!WriteFile(folder + name, WriteReport(spec, n + 1))) return 3;
  }
  return 0;
}

uint32_t Number(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 10)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[2], "--demo") == 0) return Demo(argv[1]);
  uint32_t count = 0, exercises = 20, results = 5, rehearsal = 50;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    uint32_t* target = option == "--count"       ? &count
                       : option == "--exercises" ? &exercises
                       : option == "--results"   ? &results
                       : option == "--rehearsal" ? &rehearsal
                                                 : nullptr;
    if (target == nullptr)
      count = 0;
    else
      *target = Number(argv[i + 1]);
  }
  if (argc < 4 || argc % 2 != 0 || count == 0) {
    std::fprintf(stderr,
                 "usage: make_class_reports FOLDER --demo\n"
                 "       make_class_reports FOLDER --count N [--exercises E] [--results R] [--rehearsal I]\n");
    return 2;
  }
  return Generated(argv[1], count, exercises, results, rehearsal);
}
