#pragma once
// The progress bar's animation: on every timer tick the displayed value (quarter percent, 0..400)
// moves one step towards four times the engine's percentage, never past it by more than one step.

namespace fimbrel {

class ProgressAnimator {
public:
    static constexpr int kFull = 400;
    static constexpr int kTickMs = 16;

    enum class Tick { Unchanged, Grew, Finished };

    void reset() { displayed_ = 0; }
    int displayed() const { return displayed_; }

    // engineProgress is the engine's percentage (0..100). Finished means the timer must stop.
    Tick tick(int engineProgress) {
        if (displayed_ >= kFull) return Tick::Finished;
        if (displayed_ > 4 * engineProgress) return Tick::Unchanged;
        ++displayed_;
        return displayed_ >= kFull ? Tick::Finished : Tick::Grew;
    }

private:
    int displayed_ = 0;
};

}  // namespace fimbrel
