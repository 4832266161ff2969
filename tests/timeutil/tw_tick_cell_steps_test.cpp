// SPDX-License-Identifier: MIT
// The tick cell for cores without 64-bit atomics, in every order of its
// accesses: the cell's own source, built again with each atomic access a step
// (stepped/atomic), runs one actor per context (a stack of its own), and the
// driver lets exactly one access happen at a time, choosing whose. Each run follows a list of
// choices; the next run changes the last choice that has an alternative left, so the runs together
// take every interleaving of the actors' accesses, once each, and a fault that shows in one order
// shows in every run of the test.
//
// What each order must give is the cell's contract: a load returns a value
// that one store wrote whole, the value before a store that begins after the
// load has ended, and the new one once a store has completed before the load
// began; a store returns 1 unless another store is under way.
#include "tw_tick_cell_stepped.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <ucontext.h>
#include <vector>

namespace tw_step
{
void tw_step_point(); // as stepped/atomic declares it
}

namespace
{

// No order of these scenarios needs more accesses: a load retries once for
// each move of the sequence word, and a store moves it three times.
const size_t ACCESSES_MAX = 400;
// Far more runs than any scenario here has orders.
const size_t RUNS_MAX = 1000000;

struct StepBudgetSpent {
};

struct Choice {
    size_t taken;
    size_t options;
};

// Each actor's stack. Sanitizers make frames larger.
const size_t ACTOR_STACK_BYTES = 256 * 1024;

// One run: the actors' bodies, each on a context (and stack) of its own, one
// access at a time; at each access where more than one actor could go, the
// next choice of the list decides (past its end, the first actor that can
// go). All runs on one thread: an actor hands control back to the run before
// each access, and the run hands it to whichever actor makes the next one.
class Stepper
{
  public:
    explicit Stepper(std::vector<size_t> prefix) : prefix_(std::move(prefix)) {}

    void run(const std::vector<std::function<void()>> &bodies);
    // Called by an actor before each access.
    void point();

    // The accesses made so far.
    size_t accesses() const { return accesses_; }
    const std::vector<Choice> &choices() const { return choices_; }
    // Which actor made each access, by number.
    const std::string &order() const { return order_; }
    bool spent() const { return spent_; }

  private:
    struct Actor {
        ucontext_t context;
        const std::function<void()> *body = nullptr;
        bool done = false;
    };

    static void start();
    size_t pick();
    void resume(size_t actor);

    std::vector<size_t> prefix_;
    std::vector<Choice> choices_;
    std::vector<Actor> actors_;
    std::string order_;
    ucontext_t run_context_;
    size_t current_ = 0;
    size_t accesses_ = 0;
    bool spent_ = false;
};

Stepper *g_stepper = nullptr;

// The stack of actor i, the same for every run.
char *actor_stack(size_t i)
{
    static std::vector<std::unique_ptr<char[]>> stacks;
    while (stacks.size() <= i) {
        stacks.emplace_back(new char[ACTOR_STACK_BYTES]);
    }
    return stacks[i].get();
}

// The first actor that can go, or the one the choice names.
size_t Stepper::pick()
{
    std::vector<size_t> can_go;
    for (size_t i = 0; i < actors_.size(); ++i) {
        if (!actors_[i].done) {
            can_go.push_back(i);
        }
    }
    if (can_go.size() == 1) {
        return can_go[0];
    }
    const size_t taken = choices_.size() < prefix_.size() ? prefix_[choices_.size()] : 0;
    choices_.push_back({taken, can_go.size()});
    return can_go.at(taken);
}

void Stepper::resume(size_t actor)
{
    current_ = actor;
    if (swapcontext(&run_context_, &actors_[actor].context) != 0) {
        std::abort();
    }
}

void Stepper::start()
{
    Stepper *self = g_stepper;
    Actor &actor = self->actors_[self->current_];
    try {
        (*actor.body)();
    } catch (const StepBudgetSpent &) {
    }
    actor.done = true;
    // Returning goes on at uc_link: the run.
}

void Stepper::point()
{
    Actor &actor = actors_[current_];
    if (swapcontext(&actor.context, &run_context_) != 0) {
        std::abort();
    }
    // Resumed: this actor makes the next access.
    if (accesses_ == ACCESSES_MAX) {
        spent_ = true;
        throw StepBudgetSpent();
    }
    ++accesses_;
    order_ += static_cast<char>('0' + current_);
}

void Stepper::run(const std::vector<std::function<void()>> &bodies)
{
    g_stepper = this;
    actors_.resize(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        Actor &actor = actors_[i];
        actor.body = &bodies[i];
        if (getcontext(&actor.context) != 0) {
            std::abort();
        }
        actor.context.uc_stack.ss_sp = actor_stack(i);
        actor.context.uc_stack.ss_size = ACTOR_STACK_BYTES;
        actor.context.uc_link = &run_context_;
        makecontext(&actor.context, &Stepper::start, 0);
    }
    // Each actor up to its first access, which is where the choices begin.
    for (size_t i = 0; i < actors_.size(); ++i) {
        resume(i);
    }
    for (;;) {
        bool all_done = true;
        for (const Actor &actor : actors_) {
            all_done = all_done && actor.done;
        }
        if (all_done) {
            break;
        }
        resume(pick());
    }
    g_stepper = nullptr;
}

// Runs scenario(stepper) once for every order; returns how many runs that
// took.
size_t every_order(const std::function<void(Stepper &)> &scenario)
{
    std::vector<size_t> prefix;
    for (size_t runs = 1; runs <= RUNS_MAX; ++runs) {
        Stepper stepper(prefix);
        scenario(stepper);
        if (stepper.spent()) {
            ADD_FAILURE() << "an order took more than " << ACCESSES_MAX << " accesses";
        }
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "in the order of accesses " << stepper.order();
            return runs;
        }
        std::vector<Choice> choices = stepper.choices();
        while (!choices.empty() && choices.back().taken + 1 == choices.back().options) {
            choices.pop_back();
        }
        if (choices.empty()) {
            return runs;
        }
        prefix.clear();
        for (const Choice &c : choices) {
            prefix.push_back(c.taken);
        }
        ++prefix.back();
    }
    ADD_FAILURE() << "more than " << RUNS_MAX << " orders";
    return RUNS_MAX;
}

// Values that differ in both halves from each other, so that a load mixing
// two of them is none of them.
const uint64_t VALUES[] = {0x1111111122222222u, 0x3333333344444444u, 0x5555555566666666u};

// One call of a cell function: its result, and the accesses made before it
// began and before it ended.
struct Call {
    uint64_t result = 0;
    size_t begin = 0;
    size_t end = 0;
};

template <typename F> Call timed(Stepper &stepper, F f)
{
    Call call;
    call.begin = stepper.accesses();
    call.result = f();
    call.end = stepper.accesses();
    return call;
}

size_t index_of(uint64_t value)
{
    return static_cast<size_t>(std::find(std::begin(VALUES), std::end(VALUES), value) -
                               std::begin(VALUES));
}

// A store and a load, in every order, over a cell that held VALUES[0].
TEST(TickCellSteps, OneStoreAndOneLoad)
{
    const size_t runs = every_order([](Stepper &stepper) {
        tw_stepped_cell *cell = tw_stepped_cell_new();
        EXPECT_EQ(tw_stepped_store(cell, VALUES[0]), 1);
        Call store;
        Call load;
        stepper.run({
            [&] {
                store = timed(stepper, [&] {
                    return static_cast<uint64_t>(tw_stepped_store(cell, VALUES[1]));
                });
            },
            [&] { load = timed(stepper, [&] { return tw_stepped_load(cell); }); },
        });
        EXPECT_EQ(store.result, 1u) << "the store gave way with no other under way";
        const size_t got = index_of(load.result);
        ASSERT_LT(got, 2u) << std::hex << "the load gave " << load.result;
        if (store.end <= load.begin) {
            EXPECT_EQ(got, 1u) << "the load gave a value overwritten before it began";
        }
        if (load.end <= store.begin) {
            EXPECT_EQ(got, 0u) << "the load gave a value stored after it ended";
        }
        EXPECT_EQ(tw_stepped_load(cell), VALUES[1]) << "after the run";
        tw_stepped_cell_delete(cell);
    });
    RecordProperty("orders", static_cast<int>(runs));
    EXPECT_GT(runs, 1u);
}

// Two writers: one of the two stores may give way, only while the other is
// under way, and the cell ends at the value of a store that did not. (With a
// reader as well, the orders are past two million: too many to take all.)
TEST(TickCellSteps, TwoWriters)
{
    const size_t runs = every_order([](Stepper &stepper) {
        tw_stepped_cell *cell = tw_stepped_cell_new();
        EXPECT_EQ(tw_stepped_store(cell, VALUES[0]), 1);
        Call stores[2];
        stepper.run({
            [&] {
                stores[0] = timed(stepper, [&] {
                    return static_cast<uint64_t>(tw_stepped_store(cell, VALUES[1]));
                });
            },
            [&] {
                stores[1] = timed(stepper, [&] {
                    return static_cast<uint64_t>(tw_stepped_store(cell, VALUES[2]));
                });
            },
        });
        const bool overlap = stores[0].begin < stores[1].end && stores[1].begin < stores[0].end;
        EXPECT_TRUE(stores[0].result == 1 || stores[1].result == 1) << "both stores gave way";
        EXPECT_TRUE(overlap || (stores[0].result == 1 && stores[1].result == 1))
            << "a store gave way to none under way";
        const uint64_t final_value = tw_stepped_load(cell);
        const size_t final_index = index_of(final_value);
        ASSERT_TRUE(final_index == 1 || final_index == 2) << std::hex << final_value;
        EXPECT_EQ(stores[final_index - 1].result, 1u) << "the cell holds a store that gave way";
        // Of two that did not give way and did not overlap, the later holds.
        if (stores[0].result == 1 && stores[1].result == 1 && !overlap) {
            EXPECT_EQ(final_index, stores[0].end <= stores[1].begin ? 2u : 1u);
        }
        tw_stepped_cell_delete(cell);
    });
    RecordProperty("orders", static_cast<int>(runs));
    EXPECT_GT(runs, 1u);
}

} // namespace

// Outside a run (setting a cell up, reading it after a run) an access is no
// step.
void tw_step::tw_step_point()
{
    if (g_stepper != nullptr) {
        g_stepper->point();
    }
}
