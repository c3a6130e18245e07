// The editor showing a chain of nodes, offscreen: OpenChain is the time from
// opening the document until its window is shown and the editor idle;
// AddNode, MoveNode and DeleteNode one user change in an open 5,000-node
// chain, until the editor is idle again. Each repetition is one run; the
// "min" and "median" rows are the best and median run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "QtDocument.h"
#include "QtNetwork.h"
#include "QtNode.h"
#include "QtNorvane.h"
#include "UIDocument.h"
#include "UINodeRepository.h"

using namespace NV;

namespace {

// Writes linked-node documents to a temporary folder, loads them through a real main window and
// drains Qt's event queue after a change, so the timed span takes in work the change posts. Files
// and node type come from one process-wide Workplace. The three change benchmarks share one
// 5,000-node window, so each puts the chain back before it ends. main has to create the
// QApplication before benchmarks run and drop the shared window before the application goes.
const char passType[] = R"(<Toolbox>
  <NodeType name="Pass" category="Bench" icon="">
    <Description>Passes its input on.</Description>
    <Input name="IN" type="any" description="What comes in."/>
    <Output name="OUT" type="any" description="What goes out."/>
  </NodeType>
</Toolbox>
)";

// Nodes in rows of 50, each linked to the one before.
std::string chainDocument(int nodes) {
   std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document version=\"1\">\n";
   text += "  <Network name=\"MAIN\" type=\"plain\">\n";
   // Integer division gives the row: node 51 has 51 % 50 = 1 and 51 / 50 = 1, so it sits at x 150,
   // y 100.
   for (int i = 0; i < nodes; i++)
      text += "    <Node name=\"n" + std::to_string(i) + "\" type=\"Pass\" x=\"" + std::to_string(i % 50 * 150) +
              "\" y=\"" + std::to_string(i / 50 * 100) + "\" />\n";
   // Starts at 1 because node 0 has no predecessor; n nodes get n - 1 links.
   for (int i = 1; i < nodes; i++)
      text += "    <Link id=\"" + std::to_string(i) + "\" from=\"n" + std::to_string(i - 1) + "\" output=\"OUT\" to=\"n" +
              std::to_string(i) + "\" input=\"IN\" />\n";
   text += "  </Network>\n</Document>\n";
   return text;
}

struct Workplace {
   QTemporaryDir folder;
   Workplace() {
      // The temporary stream closes at the end of this statement, so the file is complete when
      // Scan reads the folder.
      std::ofstream(folder.filePath("bench.nodes.xml").toStdString()) << passType;
      UINodeRepository::Scan({folder.path().toStdString()});
   }
   // Keeps one file per chain length, so repetitions reuse it instead of writing it again.
   QString chain(int nodes) {
      const QString path = folder.filePath(QString("chain%1.n").arg(nodes));
      if (!QFile::exists(path)) std::ofstream(path.toStdString()) << chainDocument(nodes);
      return path;
   }
};

Workplace &workplace() {
   static Workplace place;
   return place;
}

// No event loop runs here, and processEvents() alone would leave DeferredDelete events waiting, so
// they are sent explicitly, for every receiver. Three rounds let work posted by one round be
// handled in the next.
void settle() {
   for (int i = 0; i < 3; i++) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
   }
}

// A main window holding the chain, shown.
struct OpenChain {
   std::unique_ptr<QtNorvane> main = std::make_unique<QtNorvane>();
   QtDocument *document;
   QtNetwork *view;

   explicit OpenChain(const QString &path) {
      main->show();
      document = main->loadDocument(path.toStdString());
      view = document->viewOf(document->getDocument()->getNetworkNamed("MAIN"));
      settle();
   }
   // The body runs before main is destroyed, so the flag is cleared while the window still stands.
   ~OpenChain() { document->getDocument()->setModified(false); }
   UINetwork *net() const { return view->getUINetwork(); }
};

void OpenChainOf(benchmark::State &state) {
   const QString path = workplace().chain(static_cast<int>(state.range(0)));
   QtNorvane main;
   main.show();
   settle();
   for (auto _ : state) {
      QtDocument *document = main.loadDocument(path.toStdString());
      settle();
      state.PauseTiming();
      // Closing is untimed, and leaves the window without documents for another opening.
      document->getDocument()->setModified(false);
      main.workspace()->closeAllSubWindows();
      settle();
      state.ResumeTiming();
   }
}

// Kept between benchmarks, gone before the application.
std::unique_ptr<OpenChain> &bigChainHolder() {
   static std::unique_ptr<OpenChain> chain;
   return chain;
}

// Loads the chain on first use; callers fetch it before their timed loop, which keeps the load out
// of the figures.
OpenChain &bigChain() {
   if (!bigChainHolder()) bigChainHolder() = std::make_unique<OpenChain>(workplace().chain(5000));
   return *bigChainHolder();
}

void AddNode(benchmark::State &state) {
   OpenChain &chain = bigChain();
   int made = 0;
   for (auto _ : state) {
      const std::string name = "extra" + std::to_string(made++);
      // made has already been incremented here, so extra0 goes to y 50 and extra1 to y 100.
      chain.net()->createNode(name, "Pass", -200, 50.0 * made);
      settle();
      state.PauseTiming();
      chain.net()->removeNode(chain.net()->getNodeNamed(name), true);
      settle();
      state.ResumeTiming();
   }
}

void MoveNode(benchmark::State &state) {
   OpenChain &chain = bigChain();
   // Looked up by name in every run, because DeleteNode replaces the node and an item kept from
   // earlier could be stale.
   QtNode *item = chain.view->nodeItem(chain.net()->getNodeNamed("n2500"));
   const QPointF home = item->pos();
   int step = 0;
   for (auto _ : state) {
      // Odd steps go 8000 to the right and even steps go home, so each iteration really changes
      // the position.
      item->setPos(home + QPointF(++step % 2 ? 8000 : 0, 0));
      settle();
   }
   item->setPos(home);
   settle();
}

void DeleteNode(benchmark::State &state) {
   OpenChain &chain = bigChain();
   for (auto _ : state) {
      chain.net()->removeNode(chain.net()->getNodeNamed("n2500"), true);
      settle();
      state.PauseTiming();
      // The position chainDocument gives node 2500: column 0, row 50, hence y 5000. Both links are
      // remade too, so the next deletion again hits a node linked on either side.
      UINode *back = chain.net()->createNode("n2500", "Pass", 0, 5000);
      chain.net()->createLink(chain.net()->getNodeNamed("n2499")->getOutputNamed("OUT"), back->getInputNamed("IN"));
      chain.net()->createLink(back->getOutputNamed("OUT"), chain.net()->getNodeNamed("n2501")->getInputNamed("IN"));
      settle();
      state.ResumeTiming();
   }
}

// Needs at least one run, since it dereferences the smallest element.
double best(const std::vector<double> &runs) { return *std::min_element(runs.begin(), runs.end()); }

void asRuns(benchmark::internal::Benchmark *b) {
   b->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", best)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(OpenChainOf)->Arg(1000)->Arg(5000)->Iterations(1)->Apply(asRuns);
BENCHMARK(AddNode)->Iterations(20)->Apply(asRuns);
BENCHMARK(MoveNode)->Iterations(20)->Apply(asRuns);
BENCHMARK(DeleteNode)->Iterations(20)->Apply(asRuns);

int main(int argc, char **argv) {
   // Qt reads the platform when the QApplication is constructed, so this must come first.
   qputenv("QT_QPA_PLATFORM", "offscreen");
   qputenv("NORVANE_ANNOUNCE_ADDRESS", "127.0.0.1");
   QApplication app(argc, argv);
   benchmark::Initialize(&argc, argv);
   benchmark::RunSpecifiedBenchmarks();
   // The holder is static and would otherwise outlive app, leaving widgets to be destroyed without
   // an application.
   bigChainHolder().reset();
   benchmark::Shutdown();
   return 0;
}
