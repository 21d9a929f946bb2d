// Resolves once what was rendered before the call is on the screen. An animation frame's
// callbacks run before its paint, so the second frame's run only once the first has been
// drawn. A page that is not shown draws no frames: a short wait stands in for them.
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
    setTimeout(resolve, 200);
  });
}
