#!/usr/bin/python3
"""Turns the selfie segmentation network of a TFLite file into the ONNX model
the camera background effect loads: input "pixel_values", float32
[1, 3, 256, 256] (R, G, B in 0..1), output "alphas", float32 [1, 1, 256, 256]
(how much each cell belongs to the person, 0..1). The TFLite graph is in
NHWC order; the ONNX graph is written in NCHW order throughout.

Usage: convert_selfie_model.py <model.tflite> <model.onnx>
"""
import struct
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


class FlatBuffer:
    """Just enough of the flatbuffer wire format to walk a TFLite model."""

    def __init__(self, data):
        self.data = data

    def u8(self, o):
        return self.data[o]

    def i32(self, o):
        return struct.unpack_from('<i', self.data, o)[0]

    def u32(self, o):
        return struct.unpack_from('<I', self.data, o)[0]

    def table(self, o):
        return (o, o - self.i32(o))

    def field(self, table, index):
        o, vtable = table
        size = struct.unpack_from('<H', self.data, vtable)[0]
        if 4 + 2 * index >= size:
            return None
        offset = struct.unpack_from('<H', self.data, vtable + 4 + 2 * index)[0]
        return None if offset == 0 else o + offset

    def deref(self, p):
        return p + self.u32(p)

    def vector(self, p):
        p = self.deref(p)
        return p + 4, self.u32(p)

    def tables(self, t, index):
        p = self.field(t, index)
        if p is None:
            return []
        start, n = self.vector(p)
        return [self.table(self.deref(start + 4 * i)) for i in range(n)]

    def ints(self, t, index):
        p = self.field(t, index)
        if p is None:
            return []
        start, n = self.vector(p)
        return [self.i32(start + 4 * i) for i in range(n)]

    def bytes(self, t, index):
        p = self.field(t, index)
        if p is None:
            return b''
        start, n = self.vector(p)
        return self.data[start:start + n]

    def string(self, t, index):
        return self.bytes(t, index).decode()

    def scalar(self, t, index, fmt, default):
        p = self.field(t, index)
        return default if p is None else struct.unpack_from(fmt, self.data, p)[0]


# TFLite builtin operators used by the network.
ADD, AVERAGE_POOL_2D, CONV_2D, DEPTHWISE_CONV_2D, DEQUANTIZE = 0, 1, 3, 4, 6
LOGISTIC, MUL, RELU, RESIZE_BILINEAR, CUSTOM, HARD_SWISH = 14, 18, 19, 23, 32, 117


def convert(tflite_path, onnx_path):
    fb = FlatBuffer(open(tflite_path, 'rb').read())
    model = fb.table(fb.u32(0))
    codes = []
    for code in fb.tables(model, 1):
        builtin = max(fb.scalar(code, 3, '<i', 0), fb.scalar(code, 0, '<b', 0))
        codes.append((builtin, fb.string(code, 1) if fb.field(code, 1) else None))
    buffers = [fb.bytes(b, 0) for b in fb.tables(model, 4)]
    graph = fb.tables(model, 2)[0]
    tensors = []
    for t in fb.tables(graph, 0):
        tensors.append({
            'shape': fb.ints(t, 0),
            'type': fb.scalar(t, 1, '<b', 0),
            'buffer': fb.scalar(t, 2, '<I', 0),
            'name': fb.string(t, 3),
        })

    def constant(index):
        t = tensors[index]
        raw = buffers[t['buffer']] if t['buffer'] < len(buffers) else b''
        if not raw:
            return None
        dtype = {0: np.float32, 1: np.float16, 2: np.int32}[t['type']]
        return np.frombuffer(raw, dtype=dtype).reshape(t['shape'])

    names = {}
    values = {}  # tensor index -> numpy constant (after dequantizing)
    nodes = []
    initializers = []
    counter = [0]

    def fresh(prefix):
        counter[0] += 1
        return f'{prefix}_{counter[0]}'

    def name_of(index):
        if index in names:
            return names[index]
        if index in values:
            array = values[index]
            if array.ndim == 4:
                array = array.transpose(0, 3, 1, 2)  # NHWC -> NCHW
            n = fresh('const')
            initializers.append(numpy_helper.from_array(array.astype(np.float32), n))
            names[index] = n
            return n
        raise ValueError(f'tensor {index} has no producer')

    def init(array, prefix):
        n = fresh(prefix)
        initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), n))
        return n

    def activate(out_name, act):
        if act == 0:
            return out_name
        raw = fresh('pre_act')
        for node in reversed(nodes):
            if out_name in node.output:
                node.output[list(node.output).index(out_name)] = raw
                break
        if act == 1:
            nodes.append(helper.make_node('Relu', [raw], [out_name]))
        elif act == 3:
            nodes.append(helper.make_node('Clip', [raw, init(np.float32(0), 'lo'), init(np.float32(6), 'hi')], [out_name]))
        else:
            raise ValueError(f'activation {act}')
        return out_name

    def same_pads(size, kernel, stride, dilation=1):
        out = -(-size // stride)
        total = max((out - 1) * stride + (kernel - 1) * dilation + 1 - size, 0)
        return total // 2, total - total // 2

    inputs = fb.ints(graph, 1)
    outputs = fb.ints(graph, 2)
    names[inputs[0]] = 'pixel_values'

    for op in fb.tables(graph, 3):
        builtin, custom = codes[fb.scalar(op, 0, '<I', 0)]
        ins = fb.ints(op, 1)
        outs = fb.ints(op, 2)
        opts_p = fb.field(op, 4)
        opts = fb.table(fb.deref(opts_p)) if opts_p else None
        out = outs[0]
        if builtin == DEQUANTIZE:
            values[out] = constant(ins[0]).astype(np.float32)
            continue
        out_name = 'alphas' if out in outputs else fresh(tensors[out]['name'].replace('/', '_') or 't')
        names[out] = out_name

        def weights(i):
            return values[i] if i in values else constant(i).astype(np.float32)

        if builtin in (CONV_2D, DEPTHWISE_CONV_2D):
            depthwise = builtin == DEPTHWISE_CONV_2D
            padding = fb.scalar(opts, 0, '<b', 0)
            sw, sh = fb.scalar(opts, 1, '<i', 1), fb.scalar(opts, 2, '<i', 1)
            act = fb.scalar(opts, 4 if depthwise else 3, '<b', 0)
            dw = fb.scalar(opts, 5 if depthwise else 4, '<i', 1)
            dh = fb.scalar(opts, 6 if depthwise else 5, '<i', 1)
            w = weights(ins[1])
            b = weights(ins[2]) if len(ins) > 2 and ins[2] >= 0 else None
            _, ih, iw, ic = tensors[ins[0]]['shape']
            if depthwise:
                kernel = w.transpose(3, 0, 1, 2)  # [1,H,W,C*M] -> [C*M,1,H,W]
                group = ic
            else:
                kernel = w.transpose(0, 3, 1, 2)  # [O,H,W,I] -> [O,I,H,W]
                group = 1
            kh, kw = kernel.shape[2], kernel.shape[3]
            if padding == 0:
                top, bottom = same_pads(ih, kh, sh, dh)
                left, right = same_pads(iw, kw, sw, dw)
            else:
                top = bottom = left = right = 0
            args = [name_of(ins[0]), init(kernel, 'w')]
            if b is not None:
                args.append(init(b, 'b'))
            nodes.append(helper.make_node('Conv', args, [out_name], strides=[sh, sw], pads=[top, left, bottom, right],
                                          dilations=[dh, dw], group=group, kernel_shape=[kh, kw]))
            activate(out_name, act)
        elif builtin == CUSTOM and custom == 'Convolution2DTransposeBias':
            padding, sw, sh = struct.unpack_from('<iii', fb.bytes(op, 5))
            w = weights(ins[1])  # [O,H,W,I]
            b = weights(ins[2])
            kernel = w.transpose(3, 0, 1, 2)  # -> [I,O,H,W]
            kh, kw = kernel.shape[2], kernel.shape[3]
            _, ih, iw, _ = tensors[ins[0]]['shape']
            _, oh, ow, _ = tensors[out]['shape']
            th, tw = max((ih - 1) * sh + kh - oh, 0), max((iw - 1) * sw + kw - ow, 0)
            nodes.append(helper.make_node('ConvTranspose', [name_of(ins[0]), init(kernel, 'w'), init(b, 'b')], [out_name],
                                          strides=[sh, sw], kernel_shape=[kh, kw],
                                          pads=[th // 2, tw // 2, th - th // 2, tw - tw // 2]))
        elif builtin == AVERAGE_POOL_2D:
            padding = fb.scalar(opts, 0, '<b', 0)
            sw, sh = fb.scalar(opts, 1, '<i', 1), fb.scalar(opts, 2, '<i', 1)
            fw, fh = fb.scalar(opts, 3, '<i', 1), fb.scalar(opts, 4, '<i', 1)
            act = fb.scalar(opts, 5, '<b', 0)
            _, ih, iw, _ = tensors[ins[0]]['shape']
            if (fh, fw) == (ih, iw) and padding == 1:
                nodes.append(helper.make_node('ReduceMean', [name_of(ins[0])], [out_name], axes=[2, 3], keepdims=1))
            else:
                pads = [0, 0, 0, 0]
                if padding == 0:
                    top, bottom = same_pads(ih, fh, sh)
                    left, right = same_pads(iw, fw, sw)
                    pads = [top, left, bottom, right]
                nodes.append(helper.make_node('AveragePool', [name_of(ins[0])], [out_name], kernel_shape=[fh, fw],
                                              strides=[sh, sw], pads=pads, count_include_pad=0))
            activate(out_name, act)
        elif builtin in (ADD, MUL):
            act = fb.scalar(opts, 0, '<b', 0) if opts else 0
            nodes.append(helper.make_node('Add' if builtin == ADD else 'Mul', [name_of(ins[0]), name_of(ins[1])],
                                          [out_name]))
            activate(out_name, act)
        elif builtin == HARD_SWISH:
            nodes.append(helper.make_node('HardSwish', [name_of(ins[0])], [out_name]))
        elif builtin == RELU:
            nodes.append(helper.make_node('Relu', [name_of(ins[0])], [out_name]))
        elif builtin == LOGISTIC:
            nodes.append(helper.make_node('Sigmoid', [name_of(ins[0])], [out_name]))
        elif builtin == RESIZE_BILINEAR:
            align = bool(fb.scalar(opts, 2, '<b', 0)) if opts else False
            half = bool(fb.scalar(opts, 3, '<b', 0)) if opts else False
            _, oh, ow, oc = tensors[out]['shape']
            mode = 'align_corners' if align else 'half_pixel' if half else 'asymmetric'
            sizes = init(np.array([1, oc, oh, ow], dtype=np.int64), 'sizes')
            nodes.append(helper.make_node('Resize', [name_of(ins[0]), '', '', sizes], [out_name], mode='linear',
                                          coordinate_transformation_mode=mode))
        else:
            raise ValueError(f'operator {builtin} {custom} is not handled')

    graph_proto = helper.make_graph(
        nodes, 'selfie_segmentation',
        [helper.make_tensor_value_info('pixel_values', TensorProto.FLOAT, [1, 3, 256, 256])],
        [helper.make_tensor_value_info('alphas', TensorProto.FLOAT, [1, 1, 256, 256])],
        initializers)
    model_proto = helper.make_model(graph_proto, opset_imports=[helper.make_opsetid('', 14)],
                                    producer_name='tegul')
    model_proto.ir_version = 8
    onnx.checker.check_model(model_proto)
    onnx.save(model_proto, onnx_path)


if __name__ == '__main__':
    convert(sys.argv[1], sys.argv[2])
