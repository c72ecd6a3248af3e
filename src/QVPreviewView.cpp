/*
 * Gives a preview its view name before a subclass constructor body runs.
 */
#include "QVPreviewView.h"

QVPreviewView::QVPreviewView() {
  name = "preview";
}

QVPreviewView::~QVPreviewView() = default;
