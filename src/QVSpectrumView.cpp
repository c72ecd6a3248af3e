/*
 * Shows the audio spectrum on a logarithmic axis with three level bands, and lets the pointer drag
 * the two split markers between them. SpectrumLogPosition and SpectrumLogFraction convert between
 * a spectrum fraction and a place across the width; both drawing and dragging go through them, so
 * markers and curve share one axis. OnPointers keeps the held marker in grabbed_ and writes to the
 * parameter, and Draw reads both back.
 */
#include "QVSpectrumView.h"

#include "QVParameterAudioSpectrumSplit.h"
#include "Quorvane.h"

#include "v/v_Display.h"
#include "v/v_Graphics2D.h"

#include <algorithm>
#include <cmath>

namespace {

// A press this close to a marker (a fraction of the width) grabs it.
constexpr float kGrabDistance = 0.025f;

const glm::vec4 kSpectrumColor{0.66f, 0.66f, 0.66f, 1.0f};
const glm::vec4 kBandColor{1.0f, 1.0f, 0.0f, 0.33f};
const glm::vec4 kSplitLineColor{0.21f, 0.21f, 0.21f, 1.0f};
const glm::vec4 kHandleColor{0.37f, 0.37f, 0.37f, 1.0f};
const glm::vec4 kGrabbedColor{1.0f, 1.0f, 1.0f, 1.0f};

const float kLn100 = std::log(100.0f);

} // namespace

// Maps 0 to 0 and 1 to 1 while widening the low end: 0.1 gives ln(10.9) / ln(100), about 0.52, so
// the lowest tenth fills half the width.
float SpectrumLogPosition(float fraction) {
  return std::log(1.0f + 99.0f * fraction) / kLn100;
}

// The exact inverse of SpectrumLogPosition: 0.5 gives (10 - 1) / 99, about 0.09.
float SpectrumLogFraction(float position) {
  return (std::exp(position * kLn100) - 1.0f) / 99.0f;
}

QVSpectrumView::QVSpectrumView(QVParameter *parameter) {
  mParameter.Set(parameter);
  SetFlag(v::GUIViewFlag::AcceptsPointer, true);
  points_.reserve(v::Audio::SPECTRUM_SIZE);
}

QVSpectrumView::~QVSpectrumView() {
  mParameter.Set(nullptr);
}

void QVSpectrumView::OnPointers(const std::vector<v::Pointer> &pointers) {
  auto *split = dynamic_cast<QVParameterAudioSpectrumSplit *>(mParameter.Get());
  // A view of no width has no axis to map the pointer onto.
  if (split == nullptr || pointers.empty() || !(frame.z > 0.0f))
    return;
  const v::Pointer &pointer = pointers.front();
  const glm::vec2 at = ConvertPointFromRoot({pointer.x, pointer.y});
  // Clamped, so a drag past either edge holds the split at 0 or 1.
  const float p = std::clamp((at.x - frame.x) / frame.z, 0.0f, 1.0f);
  switch (pointer.phase) {
  case 1: // began
    grabbed_ = NONE;
    // Distances are compared on the logarithmic axis, so the reach on screen is the same
    // everywhere: 10 units either way in a view 400 wide. The low marker is tested first and wins
    // when both are in reach.
    if (std::fabs(p - SpectrumLogPosition(split->GetSplitLow())) < kGrabDistance)
      grabbed_ = LOW;
    else if (std::fabs(p - SpectrumLogPosition(split->GetSplitHigh())) < kGrabDistance)
      grabbed_ = HIGH;
    break;
  case 3: // ended
  case 4: // cancelled
    grabbed_ = NONE;
    break;
  default:
    break;
  }
  // Runs for the press too, so a grabbed marker jumps to the pointer at once. On release grabbed_
  // is already NONE, so the final position is not written.
  if (grabbed_ == LOW)
    split->SetSplitLow(SpectrumLogFraction(p));
  else if (grabbed_ == HIGH)
    split->SetSplitHigh(SpectrumLogFraction(p));
}

void QVSpectrumView::Draw(v::Graphics2D &g) {
  const auto *split = dynamic_cast<const QVParameterAudioSpectrumSplit *>(mParameter.Get());
  Quorvane *app = Quorvane::GetInstance();
  v::Audio *audio = app != nullptr ? app->GetAudio(true) : nullptr;
  if (split == nullptr || audio == nullptr)
    return;
  // One copy a draw: the engine's reference lasts only until the next
  // reader's call.
  values_ = audio->GetSpectrum();

  g.PushOrigin();
  g.Translate({frame.x, frame.y});
  const float w = frame.z;
  const float h = frame.w;
  const float s = scale;

  // The spectrum.
  points_.clear();
  // The fractions start at 0 and stop one step short of 1: four values sit at 0, 0.25, 0.5 and
  // 0.75. With no values the loop does not run and the step goes unused.
  const float step = 1.0f / static_cast<float>(values_.size());
  float fraction = 0.0f;
  for (float value : values_) {
    // y grows downwards, so 0 lies on the bottom edge and 1 at the top; larger values are held at
    // the top.
    points_.push_back({SpectrumLogPosition(fraction) * w, std::max(h - h * value, 0.0f)});
    fraction += step;
  }
  g.DrawPolyline(points_, s, kSpectrumColor, 0, 1);

  // The bands.
  const float xl = SpectrumLogPosition(split->GetSplitLow()) * w;
  const float xh = SpectrumLogPosition(split->GetSplitHigh()) * w;
  const auto &levels = split->GetLevels();
  const float low = levels[QVParameterAudioSpectrumSplit::LOW];
  const float mid = levels[QVParameterAudioSpectrumSplit::MID];
  const float high = levels[QVParameterAudioSpectrumSplit::HIGH];
  // Each band rises from the bottom: with h 100 and a level of 0.25 it starts at y 75 and is 25
  // high.
  g.FillRect({0.0f, h - h * low, xl, h * low}, kBandColor);
  g.FillRect({xl, h - h * mid, xh - xl, h * mid}, kBandColor);
  g.FillRect({xh, h - h * high, w - xh, h * high}, kBandColor);

  // The split lines and their handles.
  const float line = std::max(std::ceil(s), 1.0f);
  const bool lowGrabbed = grabbed_ == LOW;
  const bool highGrabbed = grabbed_ == HIGH;
  g.FillRect({xl, 0.0f, line, h}, lowGrabbed ? kGrabbedColor : kSplitLineColor);
  g.FillRect({xh, 0.0f, line, h}, highGrabbed ? kGrabbedColor : kSplitLineColor);
  // The handle reaches 5 units left of the line's start and 6 right of it, which centres it on a
  // line one unit wide at scale 1.
  g.FillRect({xl - 5.0f * s, 0.0f, 11.0f * s, 7.0f * s}, lowGrabbed ? kGrabbedColor : kHandleColor);
  g.FillRect({xh - 5.0f * s, 0.0f, 11.0f * s, 7.0f * s},
             highGrabbed ? kGrabbedColor : kHandleColor);
  g.PopOrigin();
}
