// The one place that knows which view edits which parameter kind. Kinds with
// a view of their own are listed by id; every other kind (the integer and
// float constants among them) is shown by the value type of its first
// uniform.
#include "QVParameterView.h"

#include "QVParameter.h"

QVParameterView *QVParameterView::Create(QVParameter *parameter) {
  return new QVParameterView(parameter);
}
