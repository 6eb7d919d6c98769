// The users list with 100,000 card holders: one filter keystroke (a letter
// typed at the end narrows the shown list; a deleted letter or another text
// filters the whole list again), sorting by a column with Bulgarian collation
// (the first sort of a column makes the collation keys, later ones reuse
// them), and a pushed change of one holder while the list is sorted.
#include "link/Dispatch.h"
#include "model/MessageQueue.h"
#include "model/Store.h"
#include "model/User.h"
#include "model/UserList.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

constexpr int kHolders = 100000;

// Names from syllables, so that sorting meets many different texts.
QByteArray name(QRandomGenerator& rng, bool latin)
{
    static const char* cyr[] = {"ва", "ли", "ка", "ро", "ни", "ме", "то", "ра", "ди", "лю", "жа", "цве", "щер", "ъг", "йо"};
    static const char* lat[] = {"va", "li", "ka", "ro", "ni", "me", "to", "ra", "di", "lu"};
    QByteArray s;
    const int n = 2 + rng.bounded(3);
    for (int i = 0; i < n; ++i)
        s += latin ? lat[rng.bounded(10)] : cyr[rng.bounded(15)];
    if (!s.isEmpty() && !latin && rng.bounded(2))
        s = QString::fromUtf8(s).replace(0, 1, QString::fromUtf8(s).left(1).toUpper()).toUtf8();
    return s;
}

void loadHolders()
{
    if (UserList().size() == kHolders)
        return;
    QRandomGenerator rng(7);
    QByteArray f = R"([{"VER":"3.2.1","UID":"userlist","HNDL":0,"COUNT":)" + QByteArray::number(kHolders) + "}";
    const char* depts[] = {"Производство", "Администрация", "Склад", "IT", "Охрана"};
    for (int i = 0; i < kHolders; ++i) {
        const bool latin = i % 10 == 0;
        f += ",{\"ID\":" + QByteArray::number(i + 1) + ",\"FIRST_NAME\":\"" + name(rng, latin) + "\",\"SUR_NAME\":\"" +
             name(rng, latin) + "\",\"LAST_NAME\":\"" + name(rng, latin) + (latin ? "ov" : "ов") +
             "\",\"MANDATORY_INFO\":\"" + name(rng, latin) + " " + QByteArray::number(i) +
             "\",\"ADDITIONAL_INFO\":\"бележка " + QByteArray::number(i % 97) + "\",\"DEPT_NAME\":\"" + depts[i % 5] +
             "\",\"CARD\":" + QByteArray::number(rng.bounded(100000000)) +
             ",\"DIRECTION\":" + QByteArray::number(i % 2) + ",\"LICENSE_PLATE\":\"CA" +
             QByteArray::number(1000 + i % 9000) + "AB\",\"EXT_ID\":\"" + QByteArray::number(i) + "\"}";
    }
    DispatchFrame(f + "]");
}

// A letter typed at the end of the text: only the shown users are tested.
void BM_FilterTypeLetter(benchmark::State& state)
{
    loadHolders();
    const QString word = QStringLiteral("ка ро");
    for (auto _ : state) {
        state.PauseTiming();
        ApplyUserFilter(QStringLiteral("#"), 1); // another mode: the next text filters everything
        ApplyUserFilter(QString(), 0);
        state.ResumeTiming();
        for (int n = 1; n <= word.size(); ++n)
            ApplyUserFilter(word.left(n), 0);
    }
    state.counters["ms/keystroke"] = benchmark::Counter(double(word.size()) * 1000.0,
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// A keystroke that filters the whole list again (a deleted letter, a text
// that is not a longer form of the last); args: sorted or not.
void BM_FilterWholeList(benchmark::State& state)
{
    loadHolders();
    UserSortColumn = state.range(0) ? int(uscLastName) : -1;
    const QString texts[] = {QStringLiteral("ка"), QStringLiteral("к"), QStringLiteral("zzq"),
                             QStringLiteral("ка ро"), QStringLiteral("ли ме ни"), QStringLiteral("\"CA1234AB\"")};
    size_t i = 0;
    for (auto _ : state) {
        ApplyUserFilter(texts[i % std::size(texts)], 0);
        ++i;
        benchmark::DoNotOptimize(FilteredUserList().size());
    }
    ApplyUserFilter(QString(), 0);
    UserSortColumn = -1;
}

// A header click on another column: collation keys of every user made anew.
void BM_SortNewColumn(benchmark::State& state)
{
    loadHolders();
    ApplyUserFilter(QString(), 0);
    bool first = false;
    for (auto _ : state) {
        SortFilteredUsers(first ? uscFirstName : uscLastName, true);
        first = !first;
    }
}

// The same header again (the other direction): the keys are kept.
void BM_SortSameColumnAgain(benchmark::State& state)
{
    loadHolders();
    ApplyUserFilter(QString(), 0);
    SortFilteredUsers(uscLastName, true);
    for (auto _ : state)
        SortFilteredUsers(uscLastName, true);
}

void BM_SortCardNumbers(benchmark::State& state)
{
    loadHolders();
    ApplyUserFilter(QString(), 0);
    for (auto _ : state)
        SortFilteredUsers(uscCard, true);
}

// Another operator edits one holder while the list is sorted and filtered.
void BM_PushedEditSorted(benchmark::State& state)
{
    loadHolders();
    ApplyUserFilter(QStringLiteral("ка"), 0);
    SortFilteredUsers(uscLastName, false);
    UserSortColumn = uscLastName;
    auto u = UserList().at(kHolders / 2)->Clone();
    int n = 0;
    for (auto _ : state) {
        Store().applyUserChange(qaEdit, *u);
        benchmark::DoNotOptimize(++n);
    }
}

} // namespace

BENCHMARK(BM_FilterTypeLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterWholeList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortNewColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSameColumnAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortCardNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushedEditSorted)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterRecordReaders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
