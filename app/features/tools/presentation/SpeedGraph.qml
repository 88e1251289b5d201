// The live graph of the shown speed: a smoothed line through the samples, scaled to the largest of them
// (at least 1 Mbps), drawn from two samples on. Repainted only when a sample arrives.
import QtQuick

Canvas {
    id: graph

    property list<real> samples
    property real scaleTop: 1
    property color colour: "#3b82f6"

    renderStrategy: Canvas.Cooperative
    onSamplesChanged: requestPaint()
    onColourChanged: requestPaint()
    onWidthChanged: requestPaint()

    onPaint: {
        const context = getContext("2d");
        context.reset();
        const count = graph.samples.length;
        if (count < 2)
            return;
        const step = width / 149;
        const pointAt = i => ({ x: i * step, y: height - 3 - (height - 6) * graph.samples[i] / graph.scaleTop });
        context.lineWidth = 2.5;
        context.lineJoin = "round";
        context.strokeStyle = graph.colour;
        context.beginPath();
        let previous = pointAt(0);
        context.moveTo(previous.x, previous.y);
        // Through the midpoints, with each sample as the control point: a smooth line without overshoot.
        for (let i = 1; i < count; ++i) {
            const point = pointAt(i);
            context.quadraticCurveTo(previous.x, previous.y, (previous.x + point.x) / 2, (previous.y + point.y) / 2);
            previous = point;
        }
        context.lineTo(previous.x, previous.y);
        context.stroke();
    }
}
